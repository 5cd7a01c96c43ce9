// SPDX-License-Identifier: MIT
// quelm-drive: the diskette box of a drive from the host shell.
//   quelm-drive [A:|B:] list | catalogue | new LABEL TYPE | insert LABEL | eject | label TEXT
//                       | rename OLD NEW | remove LABEL | import FILE.img... [--as LABEL]
//                       | export LABEL FILE.img | join NAME FILE | check [NAME]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/block/image_file_device.h"
#include "platform/core/command_line.h"
#include "platform/core/cp437.h"
#include "platform/core/text.h"
#include "platform/dos/names.h"
#include "platform/fat/fat_volume.h"
#include "platform/machine/box_contents.h"
#include "platform/machine/machine.h"

namespace {

const std::string kHelpText =
    "The diskette box of floppy drive A: (or B:) of the QUELM machine, from the host shell, as a\n"
    "hand swaps diskettes: it works while quelm runs.\n\n"
    "  list                the box, and which diskette is in the drive\n"
    "  catalogue           every diskette with its kind, its free bytes and what it holds:\n"
    "                      the backups whole or in pieces, the control file's copy, the rest\n"
    "  new LABEL TYPE      a new blank diskette; TYPE is 160K, 180K, 320K, 360K, 720K,\n"
    "                      1.2M, 1.44M or 2.88M\n"
    "  insert LABEL        put a diskette into the drive; where two hold one label, name\n"
    "                      the one meant by its file (AMONDAY.img), here and below\n"
    "  eject               take the diskette out of the drive\n"
    "  label TEXT          the volume label of the diskette in the drive\n"
    "  rename OLD NEW      a new label for a diskette, in the drive or not\n"
    "  remove LABEL        a diskette out of the box (into its folder \"removed\"); the one\n"
    "                      in the drive is ejected first\n"
    "  import FILE.img...  images from elsewhere join the box (their boot sectors checked);\n"
    "                      an image takes the place of a blank box diskette of its label,\n"
    "                      and --as LABEL gives one image another label\n"
    "  export LABEL FILE   a copy of a diskette's image, for an emulator or dd\n"
    "  join NAME FILE      the backup NAME (NOIS1223) as one LZH archive FILE, copied whole\n"
    "                      or joined from its pieces wherever they lie in the box\n"
    "  check [NAME]        reads every backup (or NAME) from the diskettes and tests every\n"
    "                      member; status 0 only when all are good\n\n" +
    std::string(platform::kMachineEnvironmentHelp) +
    "\nExit status: 0 when done, 1 when the box refused (no such diskette, a damaged box) or a\n"
    "backup is damaged or incomplete, 2 for a wrong argument.\n\n"
    "See quelm-drive(1) for more.\n";

const platform::ProgramHelp kHelp{
    "quelm-drive",
    "[A:|B:] list | catalogue | new LABEL TYPE | insert LABEL | eject | label TEXT | "
    "rename OLD NEW | remove LABEL | import FILE.img... [--as LABEL] | export LABEL FILE.img | "
    "join NAME FILE | check [NAME]",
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

// "1.44M", or why the diskette is damaged.
std::string KindOf(const platform::diskette::DisketteInfo& info) {
  return info.type ? std::string(platform::fat::KindOf(*info.type).name)
                   : "damaged (" + info.problem + ")";
}

// What a mount finds wrong with the chains and folders of a diskette image, "" for none (and for
// a diskette kept as a host folder, which has none).
std::string ChainDamage(const platform::diskette::DisketteBox& box,
                        const platform::diskette::DisketteInfo& info) {
  if (box.store() != platform::diskette::BoxStore::kImages) return "";
  try {
    platform::block::ImageFileDevice device(box.folder() / info.folder,
                                            platform::block::ImageFileDevice::Use::kLook);
    platform::fat::FatVolume volume(device);
    return volume.Damaged();
  } catch (const std::exception& error) {
    return error.what();
  }
}

void List(const platform::diskette::DisketteBox& box, char letter) {
  std::printf("Diskette box of drive %c: in %s\n", letter, Shown(box.folder().string()).c_str());
  for (const auto& info : box.List()) {
    std::string type = KindOf(info);
    if (info.type)
      if (const std::string damage = ChainDamage(box, info); !damage.empty())
        type += ", damaged (" + damage + ")";
    // Which file is which, where the label does not tell.
    if (info.label_shared) type += "  (file " + info.folder + ", its label shared)";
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

void Catalogue(Box& box, char letter, const Args&) {
  std::printf("Diskette box of drive %c: in %s\n", letter, Shown(box.folder().string()).c_str());
  const platform::BoxContents contents(box);
  for (const platform::DisketteContents& diskette : contents.diskettes()) {
    const auto& info = diskette.info;
    std::string head = Padded(info.label) + "  " + KindOf(info);
    if (info.type) head += ", " + std::to_string(diskette.free_bytes) + " bytes free";
    if (info.inserted) head += "  (in the drive)";
    std::printf("%s\n", Shown(head).c_str());
    for (const std::string& line : contents.Describe(diskette))
      std::printf("%s\n", Shown(line).c_str());
  }
}

void Remove(Box& box, char letter, const Args& args) {
  if (box.Remove(args[1]))
    std::printf("Diskette %s was in drive %c: and is ejected\n",
                Shown(platform::dos::UpperCase(args[1])).c_str(), letter);
  std::printf("Diskette %s is out of the box, in %s\n",
              Shown(platform::dos::UpperCase(args[1])).c_str(),
              Shown((box.folder() / "removed").string()).c_str());
}

// import FILE... [--as LABEL]: each image in turn, so that the ones before a refusal are in.
void Import(Box& box, char, const Args& args) {
  std::vector<std::string> files(args.begin() + 1, args.end());
  std::optional<std::string> as;
  if (files.size() >= 2 && files[files.size() - 2] == "--as") {
    as = files.back();
    files.resize(files.size() - 2);
  }
  if (files.empty() || (as && files.size() != 1))
    throw platform::diskette::BoxError("--as LABEL gives one image its label");
  for (const std::string& file : files) box.Import(file, as);
}

void Join(Box& box, char, const Args& args) {
  const platform::BoxContents contents(box);
  const auto archive = contents.Join(args[1]);
  if (!archive) throw platform::diskette::BoxError(archive.refusal());
  std::ofstream out(args[2], std::ios::binary | std::ios::trunc);
  out << *archive;
  out.close();
  if (!out) throw platform::diskette::BoxError("cannot write " + args[2]);
}

// Thrown when check found a backup that is not good; its words are printed already.
struct NotAllGood {};

void Check(Box& box, char, const Args& args) {
  const platform::BoxContents contents(box);
  const std::vector<std::string> names =
      args.size() > 1 ? std::vector<std::string>{args[1]} : contents.Backups();
  if (names.empty()) throw platform::diskette::BoxError("no backup in the box");
  bool all_good = true;
  for (const std::string& name : names) {
    const platform::BackupCheck check = contents.Check(name);
    std::printf("%s: %s\n", Shown(check.name).c_str(), Shown(check.words).c_str());
    all_good &= check.good;
  }
  if (!all_good) throw NotAllGood{};
}

// The commands, each with the least and the most words it takes after its name. A command
// refused throws the box's BoxError.
struct Command {
  std::string_view name;
  std::size_t least;
  std::size_t most;
  void (*run)(Box& box, char letter, const Args& args);
};
constexpr std::size_t kAny = 200;
constexpr Command kCommands[] = {
    {"list", 0, 0, [](Box& box, char letter, const Args&) { List(box, letter); }},
    {"catalogue", 0, 0, Catalogue},
    {"new", 2, 2, NewDiskette},
    {"insert", 1, 1, [](Box& box, char, const Args& args) { box.Insert(args[1]); }},
    {"eject", 0, 0, [](Box& box, char, const Args&) { box.Eject(); }},
    {"label", 1, 1, [](Box& box, char, const Args& args) { box.Relabel(args[1]); }},
    {"rename", 2, 2, [](Box& box, char, const Args& args) { box.Rename(args[1], args[2]); }},
    {"remove", 1, 1, Remove},
    {"import", 1, kAny, Import},
    {"export", 2, 2, [](Box& box, char, const Args& args) { box.Export(args[1], args[2]); }},
    {"join", 2, 2, Join},
    {"check", 0, 1, Check},
};

// The command that `args` call for, checked before the machine is touched.
const Command* Find(const Args& args) {
  for (const Command& command : kCommands)
    if (args[0] == command.name && args.size() >= command.least + 1 &&
        args.size() <= command.most + 1)
      return &command;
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
  } catch (const NotAllGood&) {
    return 1;
  } catch (const std::exception& error) {  // the machine's settings and the box refuse alike
    return Fail(error.what());
  }
}
