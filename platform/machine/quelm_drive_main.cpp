// quelm-drive: the diskette box of a drive from the host shell.
//   quelm-drive [A:|B:] list | new LABEL TYPE | insert LABEL | eject | label TEXT
//                       | import FILE.img | export LABEL FILE.img
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/cp437.h"
#include "platform/core/text.h"
#include "platform/machine/machine.h"

namespace {

std::optional<std::string> HostEnvironment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

constexpr const char* kUsage =
    "usage: quelm-drive [A:|B:] list | new LABEL TYPE | insert LABEL | eject | label TEXT\n"
    "                           | import FILE.img | export LABEL FILE.img\n"
    "       TYPE is 160K, 180K, 320K, 360K, 720K, 1.2M, 1.44M or 2.88M\n";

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
    const std::string type = info.type
                                 ? std::string(platform::diskette::GeometryOf(*info.type).name)
                                 : "damaged (" + info.problem + ")";
    std::printf("%c %s  %s%s\n", info.inserted ? '*' : ' ', Shown(Padded(info.label)).c_str(),
                Shown(type).c_str(), info.inserted ? "  (in the drive)" : "");
  }
  if (auto missing = box.MissingInserted())
    std::printf("The drive holds diskette folder '%s', which is missing from the box: not ready\n",
                Shown(*missing).c_str());
  else if (!box.Inserted())
    std::printf("No diskette in the drive\n");
}

int Run(platform::diskette::DisketteBox& box, char letter, const std::vector<std::string>& args) {
  namespace diskette = platform::diskette;
  const std::string& command = args[0];
  if (command == "list" && args.size() == 1) {
    List(box, letter);
    return 0;
  }
  if (command == "new" && args.size() == 3) {
    const auto type = diskette::ParseType(args[2]);
    if (!type)
      return Fail("unknown diskette type '" + args[2] +
                  "' (160K, 180K, 320K, 360K, 720K, 1.2M, 1.44M or 2.88M)");
    box.Create(args[1], *type);
    return 0;
  }
  if (command == "insert" && args.size() == 2) {
    box.Insert(args[1]);
    return 0;
  }
  if (command == "eject" && args.size() == 1) {
    box.Eject();
    return 0;
  }
  if (command == "label" && args.size() == 2) {
    box.Relabel(args[1]);
    return 0;
  }
  if (command == "import" && args.size() == 2) {
    box.Import(args[1]);
    return 0;
  }
  if (command == "export" && args.size() == 3) {
    box.Export(args[1], args[2]);
    return 0;
  }
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  char letter = 'A';
  if (!args.empty() && args[0].size() == 2 && args[0][1] == ':') {
    letter = platform::UpperChar(args[0][0]);
    args.erase(args.begin());
  }
  if (args.empty() || (letter != 'A' && letter != 'B')) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    const auto settings = platform::SettingsFromEnvironment(HostEnvironment);
    for (const std::string& notice : settings.notices)
      std::fprintf(stderr, "quelm-drive: %s\n", Shown(notice).c_str());
    auto drive = settings.drives.find(letter);
    if (drive == settings.drives.end())
      return Fail(std::string("the machine has no drive ") + letter + ": (set QUELM_DRIVE_" +
                  letter + ")");
    if (drive->second.kind != platform::DriveSetting::Kind::kBox)
      return Fail(std::string("drive ") + letter + ": is a host folder, not a diskette box");
    platform::diskette::DisketteBox box(drive->second.folder, drive->second.store);
    return Run(box, letter, args);
  } catch (const platform::MachineConfigError& error) {
    return Fail(error.what());
  } catch (const platform::diskette::BoxError& error) {
    return Fail(error.what());
  } catch (const std::exception& error) {
    return Fail(error.what());
  }
}
