#include "platform/replay/snapshot.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "platform/core/cp437.h"

namespace platform {
namespace {

template <typename CellText>
std::string PageLines(const Page& page, CellText cell_text) {
  std::string out;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column)
      out += cell_text(page[CellIndex(row, column)]);
    out += '\n';
  }
  return out;
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
  if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

std::string PageText(const Page& page) {
  return PageLines(page, [](Cell cell) { return cp437::Utf8(cp437::Glyph(cell.ch)); });
}

std::string PageAttributes(const Page& page) {
  return PageLines(page, [](Cell cell) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", cell.attr);
    return std::string(hex);
  });
}

std::string ScreenStateJson(const Screen& screen) {
  return "{\"active\":" + std::to_string(screen.active()) +
         ",\"visible\":" + std::to_string(screen.visible()) +
         ",\"row\":" + std::to_string(screen.row()) +
         ",\"col\":" + std::to_string(screen.column()) +
         ",\"cursor_visible\":" + (screen.cursor_visible() ? "true" : "false") +
         ",\"fg\":" + std::to_string(screen.foreground()) +
         ",\"bg\":" + std::to_string(screen.background()) + "}\n";
}

void WriteSnapshot(const Screen& screen, const std::filesystem::path& dir, std::string_view name) {
  const std::string base(name);
  WriteFile(dir / (base + ".txt"), PageText(screen.VisiblePage()));
  WriteFile(dir / (base + ".attr"), PageAttributes(screen.VisiblePage()));
  for (int number = 0; number < kPages; ++number) {
    const std::string page_base = base + ".p" + std::to_string(number);
    WriteFile(dir / (page_base + ".txt"), PageText(screen.page(number)));
    WriteFile(dir / (page_base + ".attr"), PageAttributes(screen.page(number)));
  }
  WriteFile(dir / (base + ".json"), ScreenStateJson(screen));
}

}  // namespace platform
