// SPDX-License-Identifier: MIT
#include "platform/replay/snapshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

// Never through a link: a snapshot goes into the output folder and nowhere else.
void WriteFile(const std::filesystem::path& path, const std::string& content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  bool written = fd >= 0;
  for (std::size_t done = 0; written && done < content.size();) {
    const ssize_t put = ::write(fd, content.data() + done, content.size() - done);
    if (put < 0 && errno == EINTR) continue;
    written = put > 0;
    if (written) done += static_cast<std::size_t>(put);
  }
  if (fd >= 0 && ::close(fd) != 0) written = false;
  if (!written) throw std::runtime_error("cannot write " + path.string());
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

std::vector<std::string> SnapshotFileNames(std::string_view name) {
  const std::string base(name);
  std::vector<std::string> names{base + ".txt", base + ".attr"};
  for (int number = 0; number < kPages; ++number) {
    const std::string page_base = base + ".p" + std::to_string(number);
    names.push_back(page_base + ".txt");
    names.push_back(page_base + ".attr");
  }
  names.push_back(base + ".json");
  return names;
}

void WriteSnapshot(const Screen& screen, const std::filesystem::path& dir, std::string_view name) {
  std::vector<std::string> contents{PageText(screen.VisiblePage()),
                                    PageAttributes(screen.VisiblePage())};
  for (int number = 0; number < kPages; ++number) {
    contents.push_back(PageText(screen.page(number)));
    contents.push_back(PageAttributes(screen.page(number)));
  }
  contents.push_back(ScreenStateJson(screen));
  const std::vector<std::string> names = SnapshotFileNames(name);
  for (std::size_t k = 0; k < names.size(); ++k) WriteFile(dir / names[k], contents[k]);
}

}  // namespace platform
