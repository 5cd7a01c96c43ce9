// SPDX-License-Identifier: MIT
#include "platform/machine/diskette_panel.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/keys.h"
#include "platform/dos/names.h"
#include "platform/fat/diskette_kind.h"
#include "platform/machine/box_contents.h"

namespace platform {
namespace {

constexpr int kTop = 4;
constexpr int kLeft = 1;
constexpr int kWidth = 78;
constexpr int kListRows = 12;
constexpr int kListWidth = 22;  // the bar: a label and a kind
// What the highlighted diskette holds, beside the bar.
constexpr int kContentsLeft = kLeft + 2 + kListWidth + 2;
constexpr int kContentsWidth = kLeft + kWidth - 2 - kContentsLeft;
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

// The highlighted diskette's kind, free bytes and files, as the catalogue shows them, cut to the
// panel's width and to its rows.
std::vector<std::string> ContentsOf(const diskette::DisketteBox& box, std::size_t row) {
  const BoxContents contents(box);
  if (row >= contents.diskettes().size()) return {};
  const DisketteContents& diskette = contents.diskettes()[row];
  if (!diskette.info.type) return {"damaged: " + diskette.info.problem};
  std::vector<std::string> lines{std::string(fat::KindOf(*diskette.info.type).name) + ", " +
                                 std::to_string(diskette.free_bytes) + " bytes free"};
  for (const std::string& line : contents.Describe(diskette)) lines.push_back(line.substr(2));
  if (lines.size() > static_cast<std::size_t>(kListRows)) {
    lines.resize(kListRows);
    lines.back() = "...";
  }
  for (std::string& line : lines)
    if (line.size() > static_cast<std::size_t>(kContentsWidth)) line.resize(kContentsWidth);
  return lines;
}

void Draw(Page& page, const BoxDrives& drives, const PanelState& state,
          const std::vector<diskette::DisketteInfo>& list,
          const std::vector<std::string>& contents) {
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
      // A label another diskette has too is shown as the file, which tells the two apart.
      line = (info.inserted ? "\x10 " : "  ") +
             Padded(info.label_shared ? info.folder : info.label, 12) +
             (info.type ? std::string(fat::KindOf(*info.type).name) : "damaged");
    }
    Put(page, kTop + 2 + i, kLeft + 2, Padded(line, kListWidth),
        at == state.row && at < list.size() ? kChosen : kFrame);
    const std::size_t shown = static_cast<std::size_t>(i);
    Put(page, kTop + 2 + i, kContentsLeft,
        Padded(shown < contents.size() ? contents[shown] : "", kContentsWidth), kFrame);
  }
  Put(page, bottom - 3, kLeft + 2, Padded(state.message, kWidth - 4), kFrame);
  Put(page, bottom - 2, kLeft + 2,
      Padded("Up/Down choose  Enter insert  E eject  N new diskette", kWidth - 4), kFrame);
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
  std::vector<diskette::DisketteInfo> list;
  std::vector<std::string> contents;
  const auto show = [&] {
    surface.Canvas() = backdrop;
    Draw(surface.Canvas(), drives, state, list, contents);
    surface.Present();
  };
  // The words typed after `prompt` on the message line: nothing when given up with Esc.
  const auto ask = [&](const std::string& prompt) -> std::optional<std::string> {
    std::string typed;
    for (;;) {
      state.message = prompt + typed + "_";
      show();
      const std::string key = surface.ReadKey();
      if (key == keys::kEsc) return std::nullopt;
      if (key == keys::kEnter) return typed;
      if (key == keys::kBackspace && !typed.empty()) typed.pop_back();
      if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32 && typed.size() < 11)
        typed += key;
    }
  };
  // The kind, by its number among the eight: nothing when given up with Esc.
  const auto ask_kind = [&](const std::string& label) -> std::optional<diskette::DisketteType> {
    std::string choice = label + ":";
    int number = 1;
    for (const fat::DisketteKind& kind : fat::DisketteKinds())
      choice += " " + std::to_string(number++) + " " + std::string(kind.name);
    for (;;) {
      state.message = choice;
      show();
      const std::string key = surface.ReadKey();
      if (key == keys::kEsc) return std::nullopt;
      const auto kinds = fat::DisketteKinds();
      if (key.size() == 1 && key[0] >= '1' && key[0] < '1' + static_cast<int>(kinds.size()))
        return kinds[static_cast<std::size_t>(key[0] - '1')].type;
    }
  };
  for (;;) {
    diskette::DisketteBox& box = *drives[state.drive].second;
    list = box.List();
    state.row = std::min(state.row, list.empty() ? 0 : list.size() - 1);
    contents = ContentsOf(box, state.row);
    show();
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
      if (key == keys::kEnter && state.row < list.size()) {
        const diskette::DisketteInfo& chosen = list[state.row];
        box.Insert(chosen.label_shared ? chosen.folder : chosen.label);
      }
      if (key == "e" || key == "E") box.Eject();
      if (key == "n" || key == "N") {
        const auto label = ask("New diskette's label (Esc: none): ");
        const auto type = label ? ask_kind("Kind of " + *label) : std::nullopt;
        state.message.clear();
        if (type) {
          box.Create(*label, *type);
          state.message = "New diskette " + dos::UpperCase(*label) + " (" +
                          std::string(fat::KindOf(*type).name) + ") in the box";
        }
      }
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
