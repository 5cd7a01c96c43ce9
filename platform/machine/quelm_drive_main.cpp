// SPDX-License-Identifier: MIT
// quelm-drive: the diskette box of a drive from the host shell.
//   quelm-drive [A:|B:] list | new LABEL TYPE | insert LABEL | eject | label TEXT
//                       | import FILE.img | export LABEL FILE.img
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/core/command_line.h"
#include "platform/core/cp437.h"
#include "platform/core/text.h"
#include "platform/machine/machine.h"

namespace {

const std::string kHelpText =
    "The diskette box of floppy drive A: (or B:) of the QUELM machine, from the host shell, as a\n"
    "hand swaps diskettes: it works while quelm runs.\n\n"
    "  list                the box, and which diskette is in the drive\n"
    "  new LABEL TYPE      a new blank diskette; TYPE is 160K, 180K, 320K, 360K, 720K,\n"
    "                      1.2M, 1.44M or 2.88M\n"
    "  insert LABEL        put a diskette into the drive\n"
    "  eject               take the diskette out of the drive\n"
    "  label TEXT          the volume label of the diskette in the drive\n"
    "  import FILE.img     an image from elsewhere joins the box (its boot sector checked)\n"
    "  export LABEL FILE   a copy of a diskette's image, for an emulator or dd\n\n" +
    std::string(platform::kMachineEnvironmentHelp) +
    "\nExit status: 0 when done, 1 when the box refused (no such diskette, a damaged box), 2 for\n"
    "a wrong argument.\n\n"
    "See quelm-drive(1) for more.\n";

const platform::ProgramHelp kHelp{
    "quelm-drive",
    "[A:|B:] list | new LABEL TYPE | insert LABEL | eject | label TEXT | import FILE.img | "
    "export LABEL FILE.img",
    kHelpText};

// Labels and folder names come from the box's files, which a hand may have written: no code
// in them reaches the terminal as a control.
std::string Shown(const std::string& text) { return platform::cp437::ControlsAsGlyphs(text); }

int Fail(const std::string& message) {
  std::fprintf(stderr, "quelm-drive: %s\n", Shown(message).c_str());
  return 1;
}

// The label column: 11 wide, as printf's %-11s pads it, before the glyphs widen it in bytes.
std::string Padded(std::string label) {
  if (label.size() < 11) label.resize(11, ' ');
  return label;
}

void List(const platform::diskette::DisketteBox& box, char letter) {
  std::printf("Diskette box of drive %c: in %s\n", letter, Shown(box.folder().string()).c_str());
  for (const auto& info : box.List()) {
    const std::string type = info.type ? std::string(platform::fat::KindOf(*info.type).name)
                                       : "damaged (" + info.problem + ")";
    std::printf("%c %s  %s%s\n", info.inserted ? '*' : ' ', Shown(Padded(info.label)).c_str(),
                Shown(type).c_str(), info.inserted ? "  (in the drive)" : "");
  }
  if (auto missing = box.MissingInserted())
    std::printf("The drive holds diskette '%s', which is missing from the box: not ready\n",
                Shown(*missing).c_str());
  else if (!box.Inserted())
    std::printf("No diskette in the drive\n");
}

using Args = std::vector<std::string>;
using Box = platform::diskette::DisketteBox;

void NewDiskette(Box& box, char, const Args& args) {
  const platform::fat::DisketteKind* kind = platform::fat::KindNamed(args[2]);
  if (!kind)
    throw platform::diskette::BoxError("unknown diskette type '" + args[2] +
                                       "' (160K, 180K, 320K, 360K, 720K, 1.2M, 1.44M or 2.88M)");
  box.Create(args[1], kind->type);
}

// The commands, each with the number of words it takes after its name. A command refused
// throws the box's BoxError.
struct Command {
  std::string_view name;
  std::size_t words;
  void (*run)(Box& box, char letter, const Args& args);
};
constexpr Command kCommands[] = {
    {"list", 0, [](Box& box, char letter, const Args&) { List(box, letter); }},
    {"new", 2, NewDiskette},
    {"insert", 1, [](Box& box, char, const Args& args) { box.Insert(args[1]); }},
    {"eject", 0, [](Box& box, char, const Args&) { box.Eject(); }},
    {"label", 1, [](Box& box, char, const Args& args) { box.Relabel(args[1]); }},
    {"import", 1, [](Box& box, char, const Args& args) { box.Import(args[1]); }},
    {"export", 2, [](Box& box, char, const Args& args) { box.Export(args[1], args[2]); }},
};

// The command that `args` call for, checked before the machine is touched.
const Command* Find(const Args& args) {
  for (const Command& command : kCommands)
    if (args[0] == command.name && args.size() == command.words + 1) return &command;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto answered = platform::AnswerHelpOrVersion(argc, argv, kHelp, std::cout)) return *answered;
  std::vector<std::string> args(argv + 1, argv + argc);
  char letter = 'A';
  if (!args.empty() && args[0].size() == 2 && args[0][1] == ':') {
    letter = platform::UpperChar(args[0][0]);
    args.erase(args.begin());
  }
  if (letter != 'A' && letter != 'B')
    return platform::RefuseArguments(kHelp, "only A: and B: are floppy drives", std::cerr);
  if (args.empty()) return platform::RefuseArguments(kHelp, "a command is needed", std::cerr);
  const Command* command = Find(args);
  if (command == nullptr)
    return platform::RefuseArguments(kHelp, "unknown command or wrong arguments '" + args[0] + "'",
                                     std::cerr);
  try {
    const auto settings = platform::SettingsFromEnvironment(platform::HostEnvironment);
    for (const std::string& notice : settings.notices)
      std::fprintf(stderr, "quelm-drive: %s\n", Shown(notice).c_str());
    auto drive = settings.drives.find(letter);
    if (drive == settings.drives.end())
      return Fail(std::string("the machine has no drive ") + letter + ": (set QUELM_DRIVE_" +
                  letter + ")");
    if (drive->second.kind != platform::DriveSetting::Kind::kBox)
      return Fail(std::string("drive ") + letter + ": is a host folder, not a diskette box");
    platform::diskette::DisketteBox box(drive->second.folder, drive->second.store);
    command->run(box, letter, args);
    return 0;
  } catch (const std::exception& error) {  // the machine's settings and the box refuse alike
    return Fail(error.what());
  }
}
