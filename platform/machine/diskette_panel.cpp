// SPDX-License-Identifier: MIT
#include "platform/machine/diskette_panel.h"

#include <algorithm>
#include <string>

#include "platform/core/keys.h"

namespace platform {
namespace {

constexpr int kTop = 5;
constexpr int kLeft = 17;
constexpr int kWidth = 46;
constexpr int kListRows = 10;
constexpr std::uint8_t kFrame = Attribute(15, 1);
constexpr std::uint8_t kChosen = Attribute(0, 3);
constexpr int kF12 = 134;

struct PanelState {
  std::size_t drive = 0;
  std::size_t row = 0;
  std::string message;
};

void Put(Page& page, int row, int column, std::string_view text, std::uint8_t attribute) {
  for (std::size_t i = 0; i < text.size() && column + static_cast<int>(i) <= kColumns; ++i)
    page[CellIndex(row, column + static_cast<int>(i))] =
        Cell{static_cast<std::uint8_t>(text[i]), attribute};
}

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

void DrawFrame(Page& page, int bottom) {
  const std::string inner(kWidth - 2, '\xCD');
  Put(page, kTop, kLeft, "\xC9" + inner + "\xBB", kFrame);
  for (int row = kTop + 1; row < bottom; ++row)
    Put(page, row, kLeft, "\xBA" + std::string(kWidth - 2, ' ') + "\xBA", kFrame);
  Put(page, bottom, kLeft, "\xC8" + inner + "\xBC", kFrame);
  Put(page, kTop, kLeft + 2, " Diskettes ", kFrame);
}

void Draw(Page& page, const BoxDrives& drives, const PanelState& state,
          const std::vector<diskette::DisketteInfo>& list) {
  const int bottom = kTop + kListRows + 6;
  DrawFrame(page, bottom);
  const auto& [letter, box] = drives[state.drive];
  const auto inserted = box->Inserted();
  Put(page, kTop + 1, kLeft + 2,
      Padded(std::string("Drive ") + letter + ":  in the drive: " + inserted.value_or("(none)"),
             kWidth - 4),
      kFrame);
  const std::size_t first = state.row >= kListRows ? state.row - kListRows + 1 : 0;
  for (int i = 0; i < kListRows; ++i) {
    const std::size_t at = first + static_cast<std::size_t>(i);
    std::string line;
    if (at < list.size()) {
      const auto& info = list[at];
      line = (info.inserted ? "\x10 " : "  ") + Padded(info.label, 12) +
             (info.type ? std::string(fat::KindOf(*info.type).name) : "damaged: " + info.problem);
    }
    Put(page, kTop + 2 + i, kLeft + 2, Padded(line, kWidth - 4),
        at == state.row && at < list.size() ? kChosen : kFrame);
  }
  Put(page, bottom - 3, kLeft + 2, Padded(state.message, kWidth - 4), kFrame);
  Put(page, bottom - 2, kLeft + 2, Padded("Up/Down choose  Enter insert  E eject", kWidth - 4),
      kFrame);
  Put(page, bottom - 1, kLeft + 2,
      Padded(drives.size() > 1 ? "Tab next drive  Esc close" : "Esc close", kWidth - 4), kFrame);
}

// The row of the diskette in the drive, so that the bar opens on it; the first row otherwise.
std::size_t InsertedRow(const diskette::DisketteBox& box) {
  const auto list = box.List();
  const auto it = std::find_if(list.begin(), list.end(),
                               [](const diskette::DisketteInfo& info) { return info.inserted; });
  return it == list.end() ? 0 : static_cast<std::size_t>(it - list.begin());
}

}  // namespace

void RunDiskettePanel(PanelSurface& surface, const BoxDrives& drives) {
  if (drives.empty()) return;
  const Page backdrop = surface.Canvas();
  PanelState state;
  state.row = InsertedRow(*drives[0].second);
  for (;;) {
    diskette::DisketteBox& box = *drives[state.drive].second;
    const auto list = box.List();
    state.row = std::min(state.row, list.empty() ? 0 : list.size() - 1);
    surface.Canvas() = backdrop;
    Draw(surface.Canvas(), drives, state, list);
    surface.Present();
    const std::string key = surface.ReadKey();
    state.message.clear();
    if (key == keys::kEsc || keys::IsExtended(key, kF12)) break;
    if (keys::IsExtended(key, keys::kUp) && state.row > 0) --state.row;
    if (keys::IsExtended(key, keys::kDown) && state.row + 1 < list.size()) ++state.row;
    if (key == keys::kTab) {
      state.drive = (state.drive + 1) % drives.size();
      state.row = InsertedRow(*drives[state.drive].second);
    }
    try {
      if (key == keys::kEnter && state.row < list.size()) box.Insert(list[state.row].label);
      if (key == "e" || key == "E") box.Eject();
    } catch (const diskette::BoxError& error) {
      state.message = error.what();
    }
  }
  surface.Canvas() = backdrop;
  surface.Present();
}

std::string DisketteLine(const BoxDrives& drives) {
  if (drives.empty()) return "";
  std::string line;
  for (const auto& [letter, box] : drives)
    line += std::string(" ") + letter + ": " + box->Inserted().value_or("no diskette") + "  ";
  const std::string key = "F12: diskettes ";
  line.resize(std::max(line.size(), kColumns - key.size()), ' ');
  return line + key;
}

}  // namespace platform
