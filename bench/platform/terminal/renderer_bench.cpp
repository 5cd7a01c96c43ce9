// SPDX-License-Identifier: MIT
// Bytes and time the renderer needs for (a) a full splash-like page drawn over a blank one
// and (b) a 17-cell highlight bar moving down one row.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/terminal/renderer.h"

namespace {

using platform::Cell;
using platform::CellIndex;
using platform::Page;
using platform::terminal::AnsiCaps;
using platform::terminal::CursorState;
using platform::terminal::Renderer;

void Fill(Page& page, int row, int left, int right, Cell cell) {
  for (int column = left; column <= right; ++column) page[CellIndex(row, column)] = cell;
}

// The program's base screen: blue with a dot pattern, a box-drawn logo, a framed cyan window
// with its shadow, and the status box.
Page SplashLikePage() {
  Page page;
  page.fill(Cell{' ', 0x1f});
  for (int row = 2; row <= 24; row += 2)
    for (int column = 2; column <= 78; column += 4) page[CellIndex(row, column)] = Cell{0xFA, 0x1f};
  const std::uint8_t logo[] = {0xDA, 0xC4, 0xBF, 0xB3, ' ', 0xC0, 0xD9};
  for (int row = 1; row <= 5; ++row)
    for (int column = 18; column < 18 + 47; ++column)
      page[CellIndex(row, column)] = Cell{logo[(row + column) % 7], 0x1f};
  for (int row = 7; row <= 17; ++row) Fill(page, row, 16, 64, Cell{' ', 0x30});
  Fill(page, 7, 16, 64, Cell{0xC4, 0x30});
  Fill(page, 17, 16, 64, Cell{0xC4, 0x30});
  for (int row = 8; row <= 18; ++row) Fill(page, row, 14, 15, Cell{' ', 0x00});
  Fill(page, 18, 14, 62, Cell{' ', 0x00});
  Fill(page, 21, 2, 18, Cell{' ', 0x5f});
  return page;
}

void Highlight(Page& page, int row, std::uint8_t attr) { Fill(page, row, 30, 46, Cell{'M', attr}); }

void BM_SplashFromBlank(benchmark::State& state) {
  const auto caps = AnsiCaps(16);
  const Page blank{};
  const Page splash = SplashLikePage();
  std::size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Renderer renderer(caps, true);
    renderer.Frame(blank, CursorState{});
    state.ResumeTiming();
    const std::string out = renderer.Frame(splash, CursorState{});
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["cells"] = platform::kRows * platform::kColumns;
}
BENCHMARK(BM_SplashFromBlank)->Unit(benchmark::kMicrosecond);

void BM_HighlightOneRowDown(benchmark::State& state) {
  const auto caps = AnsiCaps(16);
  Renderer renderer(caps, true);
  Page page = SplashLikePage();
  int row = 9;
  Highlight(page, row, 0x70);
  renderer.Frame(page, CursorState{});
  std::size_t bytes = 0;
  for (auto _ : state) {
    const int next = row == 9 ? 10 : 9;
    Highlight(page, row, 0x30);
    Highlight(page, next, 0x70);
    row = next;
    const std::string out = renderer.Frame(page, CursorState{});
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_HighlightOneRowDown);

}  // namespace
