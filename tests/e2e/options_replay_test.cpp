// SPDX-License-Identifier: MIT
// The Options menu, the floppy-drive change, the save question and the archive editor, run
// end to end through quelm-replay on a machine in a temporary folder: key scripts, and checks
// on the screen snapshots, the control file on C: and events.log.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/replay_harness.h"

namespace {

namespace fs = std::filesystem;

// Menu positions of the key scripts.
constexpr const char* kToOptions = "Down Down Enter ";
constexpr const char* kToEditArchives = "Down Down Enter Down Enter ";
// From the Edit Archives menu: leave it, Quit the Options menu (saving), leave the program.
constexpr const char* kQuitAll = " Esc Down Down Enter Esc";

// The machine has a drive D: besides C:; the control file is read back whatever case the
// machine gave its host name.
class OptionsReplay : public e2e::ReplayTest {
 protected:
  OptionsReplay() {
    fs::create_directories(root / "D");
    environment["QUELM_DRIVE_D"] = (root / "D").string();
  }

  std::string ControlFile() const {
    for (const auto& entry : fs::directory_iterator(root / "C")) {
      std::string name = entry.path().filename().string();
      std::transform(name.begin(), name.end(), name.begin(), ::toupper);
      if (name == "QUELMARC.DAT") return Slurp(entry.path());
    }
    return "<no control file>";
  }

  const fs::path& root = home;
};

// Three archives in a file of the usual form.
const std::string kThree =
    "a:,ASK\r\nC:\\ONE\\*.*,ONE-\r\nC:\\TWO\\*.TXT,TWO-\r\nC:\\THREE\\*.DOC,THRE\r\n";

// ---- The Options menu and the save question ----

TEST_F(OptionsReplay, MenuDrawsInPlaceOfTheMainMenuWithItsTones) {
  WriteControlFile(kThree);
  const Replayed run = Replay(std::string(kToOptions) + "{snap options} Esc Esc");
  ASSERT_EQ(run.status, 0) << run.errors;
  const Snapshot s = run.Snap("options");
  EXPECT_EQ(s.Text(11, 32, 17), U"  Change Floppy  ");
  EXPECT_EQ(s.Text(12, 32, 17), U"  Edit Archives  ");
  EXPECT_EQ(s.Text(13, 32, 17), U"      Quit       ");
  EXPECT_EQ(s.Text(14, 32, 17), std::u32string(17, U' '));
  EXPECT_EQ(s.Attribute(11, 32), "70");
  EXPECT_EQ(s.Attribute(12, 32), "30");
  EXPECT_EQ(s.Attribute(14, 40), "30");
  const auto opening = run.Between("key Enter", "snap options");
  EXPECT_EQ(opening, (std::vector<std::string>{"tone 261 1", "tone 130 1"}));
}

TEST_F(OptionsReplay, EscWithNothingChangedAsksAndWritesNothing) {
  // Blanks and a lower-case mode: any rewrite of the file would change its bytes.
  const std::string file = " b: , ask \r\nC:\\ONE\\*.*,ONE-\r\n";
  WriteControlFile(file);
  const Replayed run = Replay(std::string(kToOptions) + "Down Esc {snap main} Esc");
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(ControlFile(), file);
  EXPECT_FALSE(run.Snap("main").Shows("Changes were made"));
  EXPECT_EQ(run.Snap("main").Text(11, 32, 17), U"   Backup Files  ");
  EXPECT_EQ(run.Count("cmd cd\\"), 1);  // the load at start-up only
}

TEST_F(OptionsReplay, QuitAfterAChangeWritesWithoutAQuestion) {
  WriteControlFile(kThree);
  const Replayed run =
      Replay(std::string(kToOptions) + "Enter b {snap changed} Down Down Enter {snap main} Esc");
  ASSERT_EQ(run.status, 0) << run.errors;
  const Snapshot changed = run.Snap("changed");
  EXPECT_EQ(changed.Text(21, 4, 12), U"Floppy is b:");
  EXPECT_EQ(changed.Attribute(21, 4), "5f");
  EXPECT_EQ(changed.Text(11, 32, 17), U"  Change Floppy  ");
  EXPECT_EQ(changed.Attribute(11, 32), "70");
  EXPECT_FALSE(run.Snap("main").Shows("Changes were made"));
  EXPECT_EQ(ControlFile(),
            "b:,ASK\r\nC:\\ONE\\*.*,ONE-\r\nC:\\TWO\\*.TXT,TWO-\r\n"
            "C:\\THREE\\*.DOC,THRE\r\n");
  const auto tones = run.Between("key b", "snap changed");
  EXPECT_EQ(tones,
            (std::vector<std::string>{"tone 265 2", "tone 440 1", "tone 261 1", "tone 130 1"}));
}

TEST_F(OptionsReplay, SaveQuestionTakesOnlyYAndAsksAgainNextTime) {
  for (const std::string answer : {"Enter", "Esc", "n", "Space"}) {
    WriteControlFile(kThree);
    const Replayed run =
        Replay(std::string(kToOptions) + "Enter B Esc {snap asked} " + answer + " {snap kept} " +
               kToOptions + "Esc {snap again} y {snap saved} Esc");
    ASSERT_EQ(run.status, 0) << answer << run.errors;
    const Snapshot asked = run.Snap("asked");
    EXPECT_EQ(asked.Text(11, 23, 33), U"Changes were made, save them now?") << answer;
    EXPECT_EQ(asked.Text(13, 37, 5), U"Y/[N]");
    EXPECT_EQ(asked.Text(13, 43, 1), U"_");
    EXPECT_EQ(asked.Attribute(13, 43), "b0");
    EXPECT_EQ(run.Snap("kept").Text(11, 32, 17), U"   Backup Files  ");
    EXPECT_TRUE(run.Snap("again").Shows("Changes were made, save them now?")) << answer;
    // Nothing written until the "y": the load's "cd\" and then the save's.
    EXPECT_EQ(
        run.Between("snap asked", "snap again"),
        (std::vector<std::string>{"key " + answer, "snap kept", "key Down", "tone 0 2", "key Down",
                                  "tone 0 2", "key Enter", "tone 261 1", "tone 130 1", "key Esc"}));
    EXPECT_EQ(run.Between("key y", "snap saved"), (std::vector<std::string>{"cmd c:", "cmd cd\\"}));
    EXPECT_EQ(ControlFile().substr(0, 8), "B:,ASK\r\n") << answer;
  }
}

TEST_F(OptionsReplay, FloppyDriveKeepsTheCaseItWasTypedIn) {
  for (const std::string key : {"a", "A", "b", "B"}) {
    WriteControlFile("a:,ASK\r\n");
    const Replayed run = Replay(std::string(kToOptions) + "Enter " + key + " {snap changed} " +
                                "Down Down Enter Esc");
    ASSERT_EQ(run.status, 0) << key;
    EXPECT_EQ(run.Snap("changed").Text(21, 4, 12), Decode("Floppy is " + key + ":"));
    EXPECT_EQ(ControlFile(), key + ":,ASK\r\n");
  }
}

TEST_F(OptionsReplay, WrongKeysAtTheDrivePromptAreRefusedUntilEsc) {
  WriteControlFile(kThree);
  const Replayed run = Replay(std::string(kToOptions) +
                              "Enter {snap prompt} Up {snap wrong} F2 c 1 Enter Esc {snap menu} "
                              "Down Down Enter Esc");
  ASSERT_EQ(run.status, 0);
  const Snapshot prompt = run.Snap("prompt");
  EXPECT_EQ(prompt.Text(11, 29, 22), U"Enter new floppy drive");
  EXPECT_EQ(prompt.Text(13, 27, 25), U"Press Esc to abort change");
  EXPECT_EQ(prompt.Text(11, 52, 1), U"_");
  EXPECT_EQ(prompt.Attribute(11, 52), "b0");
  EXPECT_EQ(prompt.Text(17, 19, 19), std::u32string(19, U'─'));
  EXPECT_EQ(run.Snap("wrong").Text(15, 33, 14), U"Must be A or B");
  EXPECT_EQ(run.Between("tone 130 1", "snap prompt"),
            (std::vector<std::string>{"key Enter", "tone 523 2"}));
  // Five wrong keys, five low tones; then Esc's tone and the menu's own.
  EXPECT_EQ(run.Count("tone 60 4"), 5);
  EXPECT_EQ(run.Between("key Esc", "snap menu"),
            (std::vector<std::string>{"tone 120 3", "tone 261 1", "tone 130 1"}));
  EXPECT_EQ(run.Snap("menu").Text(21, 4, 12), U"Floppy is a:");
  EXPECT_EQ(ControlFile(), kThree);  // nothing changed, so Quit wrote nothing
}

TEST_F(OptionsReplay, F1ShowsTheOptionsHelpAndTheMenuStays) {
  WriteControlFile(kThree);
  const Replayed run =
      Replay(std::string(kToOptions) + "Down F1 {snap help} Space {snap back} Esc Esc");
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.Snap("help").Text(5, 12, 58),
            U"The Options Menu lets you change the default floppy drive,");
  const Snapshot back = run.Snap("back");
  EXPECT_EQ(back.Text(12, 32, 17), U"  Edit Archives  ");
  EXPECT_EQ(back.Attribute(12, 32), "70");
}

// ---- The Edit Archives menu and the edit screen ----

TEST_F(OptionsReplay, EditArchivesMenuAndItsScreen) {
  WriteControlFile(kThree);
  const Replayed run = Replay(std::string(kToEditArchives) +
                              "{snap menu} F1 Down Down {snap delete} Enter {snap screen} Esc "
                              "{snap back} Esc {snap options} Esc Esc");
  ASSERT_EQ(run.status, 0);
  const Snapshot menu = run.Snap("menu");
  EXPECT_EQ(menu.Text(11, 32, 17), U"    Add Archive  ");
  EXPECT_EQ(menu.Text(14, 32, 17), U"      Quit       ");
  EXPECT_EQ(menu.Attribute(11, 32), "70");
  EXPECT_EQ(menu.Attribute(14, 32), "30");
  EXPECT_EQ(menu.Text(17, 19, 19), std::u32string(19, U'─'));
  EXPECT_EQ(run.Between("key F1", "snap delete"),
            (std::vector<std::string>{"key Down", "tone 0 2", "key Down", "tone 0 2"}));
  EXPECT_EQ(run.Snap("delete").Attribute(13, 32), "70");

  const Snapshot screen = run.Snap("screen");
  // QUELM in block letters, as the user sees it.
  const std::u32string logo[] = {
      U"┌─────┐   ┬     ┬  ┌──────  ┬        ┌┐   ┌┐   ",
      U"│     │   │     │  │        │        │└┐ ┌┘│   ",
      U"│     │   │     │  ├────    │        │ └─┘ │   ",
      U"│   └─┤   │     │  │        │        │     │   ",
      U"└─────┴─  └─────┘  └──────  └──────  ┴     ┴   ",
  };
  for (int row = 1; row <= 5; ++row) EXPECT_EQ(screen.Text(row, 18, 47), logo[row - 1]) << row;
  EXPECT_EQ(screen.Attribute(1, 18), "0f");
  EXPECT_EQ(screen.Text(8, 17, 19), U"C:\\ONE\\*.*  ONE-   ");
  EXPECT_EQ(screen.Attribute(8, 15), "1f");
  EXPECT_EQ(screen.Attribute(12, 15), "30");
  EXPECT_EQ(screen.Attribute(13, 64), "70");
  EXPECT_EQ(screen.Attribute(23, 15), "70");
  EXPECT_EQ(screen.Text(14, 20, 39), U"Is the above archive the one to delete?");
  EXPECT_EQ(screen.Text(16, 28, 25), U"Press Esc to abort change");
  EXPECT_EQ(screen.Attribute(16, 33), "76");  // " Esc" in brown
  EXPECT_EQ(screen.Text(10, 27, 26), U"Delete this Archive? Y/[N]");
  EXPECT_EQ(screen.Attribute(10, 54), "9f");
  // The shade: two columns right of the panel and one row below it.
  for (int row = 9; row <= 23; ++row) {
    EXPECT_EQ(screen.Text(row, 65, 2), U"░░") << row;
    EXPECT_EQ(screen.Attribute(row, 66), "08") << row;
  }
  EXPECT_EQ(screen.Text(24, 17, 50), std::u32string(50, U'░'));
  EXPECT_EQ(screen.Text(24, 67, 14), std::u32string(14, U' '));
  EXPECT_EQ(screen.Text(7, 1, 80), std::u32string(80, U' '));

  EXPECT_EQ(run.Snap("back").Text(13, 32, 17), U"  Delete Archive ");  // the menu as it was
  // The Options menu comes back drawn afresh: item 1 highlighted, with its two tones.
  const Snapshot options = run.Snap("options");
  EXPECT_EQ(options.Text(11, 32, 17), U"  Change Floppy  ");
  EXPECT_EQ(options.Attribute(11, 32), "70");
  EXPECT_EQ(options.Attribute(12, 32), "30");
  EXPECT_EQ(run.Between("snap back", "snap options"),
            (std::vector<std::string>{"key Esc", "tone 261 1", "tone 130 1"}));
  EXPECT_EQ(ControlFile(), kThree);
}

// ---- The browser, Delete and Change ----

TEST_F(OptionsReplay, BrowserShowsLastArchiveThenDeletesIt) {
  WriteControlFile(kThree);
  const Replayed run =
      Replay(std::string(kToEditArchives) +
             "Down Down Enter N N N {snap last} Y {snap deleted} Space" + kQuitAll);
  ASSERT_EQ(run.status, 0);
  const Snapshot last = run.Snap("last");
  EXPECT_EQ(last.Text(12, 34, 12), U"Last Archive");
  EXPECT_EQ(last.Text(8, 17, 21), U"C:\\THREE\\*.DOC  THRE ");
  EXPECT_EQ(run.Count("beep"), 1);
  EXPECT_EQ(last.Attribute(12, 34), "30");
  const Snapshot deleted = run.Snap("deleted");
  EXPECT_EQ(deleted.Text(14, 25, 30), U"Archive Deleted, press any key");
  EXPECT_EQ(deleted.Text(8, 15, 45), std::u32string(45, U' '));
  EXPECT_EQ(ControlFile(), "a:,ASK\r\nC:\\ONE\\*.*,ONE-\r\nC:\\TWO\\*.TXT,TWO-\r\n");
}

TEST_F(OptionsReplay, BrowserWrapsToTheFirstArchiveAndClearsTheNotice) {
  WriteControlFile(kThree);
  const Replayed run = Replay(std::string(kToEditArchives) +
                              "Down Down Enter N N N N {snap first} Esc {snap menu}" + kQuitAll);
  ASSERT_EQ(run.status, 0);
  const Snapshot first = run.Snap("first");
  EXPECT_EQ(first.Text(8, 15, 45), U"  C:\\ONE\\*.*  ONE-" + std::u32string(45 - 18, U' '));
  EXPECT_EQ(first.Text(12, 15, 50), std::u32string(50, U' '));
  EXPECT_EQ(first.Attribute(12, 40), "30");
  EXPECT_EQ(run.Snap("menu").Text(13, 32, 17), U"  Delete Archive ");
  EXPECT_EQ(ControlFile(), kThree);  // Esc deleted nothing and Quit had nothing to save
}

TEST_F(OptionsReplay, DeletingTheOnlyArchiveLeavesNothingToEdit) {
  WriteControlFile("a:,ASK\r\nC:\\ONE\\*.*,ONE-\r\n");
  const Replayed run = Replay(std::string(kToEditArchives) +
                              "Down Down Enter Y Space Up Enter {snap change} Space Down Enter "
                              "{snap delete} Space Esc Esc {snap asked} y Esc");
  ASSERT_EQ(run.status, 0);
  for (const char* name : {"change", "delete"}) {
    const Snapshot s = run.Snap(name);
    EXPECT_EQ(s.Text(14, 30, 19), U"No Archives defined") << name;
    EXPECT_EQ(s.Text(15, 17, 46), U"Go to Add Archives and define desired archives");
    EXPECT_EQ(s.Text(17, 27, 25), U"Press any key to continue");
    EXPECT_EQ(s.Text(8, 15, 50), std::u32string(50, U' ')) << name;
  }
  EXPECT_EQ(run.Count("tone 60 4"), 2);
  // The Esc after the delete still leaves the change pending: the question comes.
  EXPECT_TRUE(run.Snap("asked").Shows("Changes were made, save them now?"));
  EXPECT_EQ(ControlFile(), "a:,ASK\r\n");
}

TEST_F(OptionsReplay, ChangingArchiveTwoLeavesTheOthersAlone) {
  WriteControlFile(kThree);
  const Replayed run = Replay(std::string(kToEditArchives) +
                              "Down Enter N y {snap drive} Enter {snap directory} Home Del Del Del "
                              "\"PAPERS\" Enter End Backspace Backspace Backspace \"DOC\" Enter "
                              "Home \"PAPR\" Enter {snap confirm} Enter {snap changed} Space" +
                              kQuitAll);
  ASSERT_EQ(run.status, 0);
  const Snapshot drive = run.Snap("drive");
  EXPECT_EQ(drive.Text(13, 24, 32), U"Change disk drive of new archive");
  EXPECT_EQ(drive.Text(10, 17, 7), U"Drive C");
  EXPECT_EQ(drive.Text(8, 15, 45), std::u32string(45, U' '));  // the line is built anew
  EXPECT_FALSE(drive.Shows("Press Esc"));
  const Snapshot directory = run.Snap("directory");
  EXPECT_EQ(directory.Text(8, 17, 2), U"C:");
  EXPECT_EQ(directory.Text(10, 17, 15), U"Directory \\TWO\\");
  EXPECT_EQ(directory.Text(13, 27, 26), U"Change directory to backup");
  EXPECT_EQ(directory.Text(14, 27, 25), U"Do not include back slash");
  const Snapshot confirm = run.Snap("confirm");
  EXPECT_EQ(confirm.Text(8, 17, 21), U"C:\\PAPERS\\*.DOC PAPR ");
  EXPECT_EQ(confirm.Text(10, 17, 17), U"Correct? [Y]/N? _");
  EXPECT_EQ(confirm.Text(13, 24, 31), U"Are the above enteries correct?");
  EXPECT_TRUE(confirm.Shows("Press Esc to abort change"));
  EXPECT_EQ(run.Snap("changed").Text(14, 25, 30), U"Archive changed, press any key");
  EXPECT_EQ(ControlFile(),
            "a:,ASK\r\nC:\\ONE\\*.*,ONE-\r\nC:\\PAPERS\\*.DOC,PAPR\r\nC:\\THREE\\*.DOC,THRE\r\n");
}

TEST_F(OptionsReplay, EscAtTheQuestionOrInTheFormStoresNothing) {
  WriteControlFile(kThree);
  const Replayed run = Replay(std::string(kToEditArchives) +
                              "Down Enter N Esc {snap escaped} "
                              "Enter y \"x\" Esc \"XY\" Esc \"Z\" Esc \"Q\" Esc {snap confirm} "
                              "N {snap again} Esc Esc Esc Esc Esc {snap abandoned}" +
                              kQuitAll);
  ASSERT_EQ(run.status, 0);
  const Snapshot escaped = run.Snap("escaped");
  EXPECT_EQ(escaped.Text(12, 32, 17), U"  Change Archive ");
  EXPECT_EQ(escaped.Attribute(12, 32), "70");
  // Esc in a field keeps what the field held and goes on to the next one.
  EXPECT_EQ(run.Snap("confirm").Text(8, 17, 17), U"C:\\ONE\\*.* ONE-  ");
  // "N" reloads the stored archive and starts again at the drive.
  const Snapshot again = run.Snap("again");
  EXPECT_EQ(again.Text(13, 24, 32), U"Change disk drive of new archive");
  EXPECT_EQ(again.Text(10, 17, 7), U"Drive C");
  EXPECT_EQ(run.Snap("abandoned").Text(12, 32, 17), U"  Change Archive ");
  EXPECT_EQ(ControlFile(), kThree);
  EXPECT_EQ(run.Count("cmd cd\\"), 1);
}

// ---- AddArchive ----

class AddArchiveReplay : public OptionsReplay {
 protected:
  AddArchiveReplay() {
    WriteControlFile("a:,ASK\r\nC:\\ONE\\*.*,ONE-\r\n");
    fs::create_directories(root / "D" / "DATA");
    fs::create_directories(root / "C" / "WORK");
  }
};

TEST_F(AddArchiveReplay, DriveAndDirectoryBuildTheLineAndLeaveCCurrent) {
  const Replayed run = Replay(std::string(kToEditArchives) +
                              "Enter {snap drive} d {snap directory} \"DATA\" Enter {snap pattern} "
                              "\"*.TXT\" Enter {snap name} \"DAT\" Enter {snap confirm} Enter "
                              "{snap added} Space" +
                              kQuitAll);
  ASSERT_EQ(run.status, 0) << run.errors;
  const Snapshot drive = run.Snap("drive");
  EXPECT_EQ(drive.Text(13, 24, 31), U"Enter disk drive of new archive");
  EXPECT_EQ(drive.Text(10, 37, 8), U"Drive  _");
  EXPECT_EQ(drive.Attribute(10, 44), "9f");
  EXPECT_TRUE(drive.Shows("Press Esc to abort change"));
  const Snapshot directory = run.Snap("directory");
  EXPECT_EQ(directory.Text(8, 17, 2), U"d:");
  EXPECT_EQ(directory.Text(10, 17, 9), U"Directory");
  EXPECT_EQ(directory.Text(13, 27, 25), U"Enter directory to backup");
  const Snapshot pattern = run.Snap("pattern");
  EXPECT_EQ(pattern.Text(8, 17, 9), U"d:\\DATA\\ ");
  EXPECT_EQ(pattern.Text(10, 17, 12), U"File Pattern");
  EXPECT_EQ(pattern.Text(14, 20, 39), U"eg. *.txt  - will backup all files with");
  EXPECT_EQ(pattern.Text(15, 33, 14), U".txt extension");
  EXPECT_FALSE(pattern.Shows("Press Esc"));
  EXPECT_EQ(run.Snap("name").Text(13, 22, 35), U"Enter backup name, 4 characters max");
  EXPECT_EQ(run.Snap("confirm").Text(8, 17, 18), U"d:\\DATA\\*.TXT DAT ");
  EXPECT_EQ(run.Snap("added").Text(14, 26, 28), U"Archive added, press any key");
  // The check ran on D:, and C: was made current again before the pattern was asked.
  const auto check = run.Between("snap directory", "snap pattern");
  EXPECT_EQ(std::vector<std::string>(check.end() - 2, check.end()),
            (std::vector<std::string>{"cmd d:", "cmd c:"}));
  EXPECT_EQ(ControlFile(), "a:,ASK\r\nC:\\ONE\\*.*,ONE-\r\nd:\\DATA\\*.TXT,DAT\r\n");
}

// A name whose first four characters, case aside, are another archive's would make the same
// archive file: refused on the message bar, and the field asked again.
TEST_F(AddArchiveReplay, ABackupNameOfAnotherArchiveIsAskedAgain) {
  const Replayed run = Replay(std::string(kToEditArchives) +
                              "Enter d \"DATA\" Enter \"*.*\" Enter \"one-\" Enter {snap refused} "
                              "\"DATA\" Enter {snap confirm} Enter Space" +
                              kQuitAll);
  ASSERT_EQ(run.status, 0) << run.errors;
  const Snapshot refused = run.Snap("refused");
  EXPECT_TRUE(refused.Shows("Backup name used by archive 1"));
  EXPECT_EQ(refused.Text(10, 17, 16), U"Backup Name     ") << "asked again, empty";
  EXPECT_EQ(run.Count("beep"), 1);
  EXPECT_EQ(run.Snap("confirm").Text(8, 17, 16), U"d:\\DATA\\*.* DATA");
  EXPECT_EQ(ControlFile(), "a:,ASK\r\nC:\\ONE\\*.*,ONE-\r\nd:\\DATA\\*.*,DATA\r\n");
}

TEST_F(AddArchiveReplay, WrongDriveKeysAndMissingDirectoriesAreAskedAgain) {
  const Replayed run = Replay(std::string(kToEditArchives) +
                              "Enter a {snap wrong} B 7 Up c \"NOPE\" Enter {snap missing} "
                              "\"\\WORK\" Enter Enter Enter Enter Space" +
                              kQuitAll);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.Snap("wrong").Text(12, 30, 19), U"Drive must be C - Z");
  EXPECT_EQ(run.Snap("wrong").Attribute(12, 30), "30");
  const Snapshot missing = run.Snap("missing");
  EXPECT_EQ(missing.Text(12, 28, 24), U"Directory does not exist");
  EXPECT_EQ(missing.Text(10, 27, 20), std::u32string(20, U' '));  // asked again, empty
  EXPECT_EQ(run.Count("beep"), 5);
  // An empty pattern and name are taken as they are.
  EXPECT_EQ(ControlFile(), "a:,ASK\r\nC:\\ONE\\*.*,ONE-\r\nc:\\WORK\\,\r\n");
}

TEST_F(AddArchiveReplay, ReEditAddsTheReEditedParts) {
  const Replayed run = Replay(std::string(kToEditArchives) +
                              "Enter d \"DATA\" Enter \"*.*\" Enter \"DATA\" Enter n "
                              "{snap reedit} c Enter Enter Backspace \"TXT\" Enter "
                              "Enter {snap confirm} y {snap added} Space" +
                              kQuitAll);
  ASSERT_EQ(run.status, 0);
  const Snapshot reedit = run.Snap("reedit");
  EXPECT_EQ(reedit.Text(10, 17, 7), U"Drive d");
  EXPECT_EQ(reedit.Text(13, 24, 32), U"Change disk drive of new archive");
  EXPECT_EQ(run.Snap("confirm").Text(8, 17, 18), U"c:\\DATA\\*.TXT DATA");
  EXPECT_EQ(run.Snap("added").Text(14, 26, 28), U"Archive added, press any key");
  // The re-edit does not check the directory: there is no C:\DATA.
  EXPECT_EQ(ControlFile(), "a:,ASK\r\nC:\\ONE\\*.*,ONE-\r\nc:\\DATA\\*.TXT,DATA\r\n");
}

TEST_F(AddArchiveReplay, AFullTableSaysSoAndAddsNothing) {
  std::string file = "a:,ASK\r\n";
  for (int k = 1; k <= 20; ++k)
    file += "C:\\A" + std::to_string(k) + "\\*.*,A" + std::to_string(k) + "--\r\n";
  // Names of four: "A1--" .. "A20--" are read back unchanged.
  WriteControlFile(file);
  const Replayed run =
      Replay(std::string(kToEditArchives) + "Enter {snap full} Space {snap menu}" + kQuitAll);
  ASSERT_EQ(run.status, 0);
  const Snapshot full = run.Snap("full");
  EXPECT_TRUE(full.Shows("All 20 archives are defined"));
  EXPECT_TRUE(full.Shows("Press any key to continue"));
  EXPECT_EQ(run.Snap("menu").Text(11, 32, 17), U"    Add Archive  ");
  EXPECT_EQ(ControlFile(), file);
}

// ---- What an edit stores ----

// The control file of the add tests.
const std::string kTwo = "a:,ASK\r\nC:\\ONE\\*.*,ONE-\r\n";

// A few cells of a snapshot.
struct Shown {
  const char* snap;
  int row, column;
  std::u32string text;
};

// A run of the editor, from the Edit Archives menu until kQuitAll leaves the program, judged by
// the control file it leaves, cells of its snapshots and how often an event came.
struct Edit {
  const char* name;
  std::string keys;
  std::string after;  // the control file
  std::vector<Shown> shown = {};
  std::vector<std::pair<std::string, int>> counted = {};
  std::string before = kTwo;
};

void PrintTo(const Edit& edit, std::ostream* out) { *out << edit.name; }

// Nothing added, and nothing saved: the load's "cd\" is the only one.
Edit LeftEarly(const char* name, const std::string& keys) {
  return {name,
          "Enter " + keys + " {snap menu}",
          kTwo,
          {{"menu", 11, 32, U"    Add Archive  "}},
          {{"cmd cd\\", 1}}};
}

// A path typed for C: that leaves the drive is a directory that does not exist. The host folder
// above C: holds D/DATA, which no path on C: may reach.
Edit StaysOnC(const char* name, const std::string& typed) {
  return {name,
          "Enter c \"" + typed + "\" Enter {snap checked} Esc",
          kTwo,
          {{"checked", 12, 28, U"Directory does not exist"}}};
}

const Edit kEdits[] = {
    {"YesAtLastArchiveChoosesTheLastOne",
     "Down Enter N N N y Enter {snap directory} Esc Esc Esc Esc",
     kThree,
     {{"directory", 10, 27, U"\\THREE\\" + std::u32string(13, U' ')}},
     {},
     kThree},
    {"DeletingTheMiddleArchiveKeepsTheOrder",
     "Down Down Enter N y Space",
     "a:,ASK\r\nC:\\ONE\\*.*,ONE-\r\nC:\\THREE\\*.DOC,THRE\r\n",
     {},
     {},
     kThree},
    // A directory typed with 20 characters is 22 with its backslashes: the field keeps 20. A
    // spec without a backslash after the drive: empty directory (the root), all pattern.
    {"ChangeFormCutsLongPartsToTheirFields",
     "Down Enter y Enter Enter Enter Enter Enter Space "
     "Enter N y Enter Enter Enter Enter {snap loaded} Enter Space",
     "a:,ASK\r\nc:\\ABCDEFGHIJKLMNOPQRS\\*.*,ABCD\r\nC:\\NOSLASH,NOSL\r\n",
     {{"loaded", 8, 17, U"C:\\NOSLASH NOSL  "}},
     {},
     "a:,ASK\r\nc:\\ABCDEFGHIJKLMNOPQRST\\*.*,ABCDEF\r\nC:NOSLASH,NOSL\r\n"},
    LeftEarly("EscAtTheDriveAddsNothing", "Esc"),
    LeftEarly("AnEmptyDirectoryAddsNothing", "d Enter"),
    LeftEarly("EscInTheDirectoryAddsNothing", "d \"DATA\" Esc"),
    LeftEarly("EscAtTheConfirmationAddsNothing", "d \"DATA\" Enter Enter Enter Esc"),
    LeftEarly("EscInTheReEditAddsNothing",
              "d \"DATA\" Enter Enter Enter N Enter Enter Enter Enter Esc"),
    {"ABackslashAloneIsTheRootAndALeadingOneIsNotDoubled",
     "Enter c \"\\\\\" Enter \"*.BAT\" Enter \"ROOT\" Enter Enter Space "
     "Enter D \"\\DATA\" Enter \"*.*\" Enter \"DATA\" Enter Enter Space",
     "a:,ASK\r\nC:\\ONE\\*.*,ONE-\r\nc:\\*.BAT,ROOT\r\nD:\\DATA\\*.*,DATA\r\n"},
    // C:\WORK exists, but there is no drive E:.
    {"ADriveTheMachineLacksIsNotCheckedOnC",
     "Enter e \"WORK\" Enter {snap missing} Esc",
     kTwo,
     {{"missing", 12, 28, U"Directory does not exist"}},
     {{"cmd e:", 0}}},
    StaysOnC("AParentOfCIsNotReached", "..\\D\\DATA"),
    StaysOnC("ParentsPastTheHostRootAreNotReached", "..\\..\\..\\..\\tmp"),
    StaysOnC("AStarIsNoDirectory", "*"),
    StaysOnC("AQuestionMarkIsNoDirectory", "DA?A"),
    StaysOnC("ADrivePrefixIsNoDirectory", "C:\\WORK"),
    StaysOnC("OddCharactersAndParentsAreNotReached", "|<>;=+[]Ä:..\\..\\end"),
    StaysOnC("AMissingLongNameIsNotFound", "ABCDEFGHIJKLMNOPQRST"),
    {"CommasAndLeadingQuotesCannotBreakTheControlFile",
     "Enter c \"WO,RK\" Enter {snap refused} Enter \"*.*,X\" Enter Enter "
     "\" \\\"AB\" Enter {snap name} Enter Enter Space",
     // The blank typed before the name is kept: quoted, as the reader would drop it bare.
     "a:,ASK\r\nC:\\ONE\\*.*,ONE-\r\nc:\\WORK\\*.*X,\" AB\"\r\n",
     {{"refused", 10, 27, U"WORK                "}, {"name", 10, 29, U" AB "}},
     {{"tone 1000 2", 3}}},
    {"AnyOtherCharactersAreStoredAsTyped",
     "Enter c \"WORK\" Enter \"?*|<>;=+[]Ä.~!@$%^&(\" Enter \"~!@$\" Enter {snap confirm} Enter "
     "Space",
     "a:,ASK\r\nC:\\ONE\\*.*,ONE-\r\nc:\\WORK\\?*|<>;=+[]\x8E.~!@$%^&(,~!@$\r\n",
     {{"confirm", 8, 17, U"c:\\WORK\\?*|<>;=+[]Ä.~!@$%^&( ~!@$"}}},
};

class EditReplay : public AddArchiveReplay, public ::testing::WithParamInterface<Edit> {};

TEST_P(EditReplay, StoresWhatTheKeysSay) {
  const Edit& edit = GetParam();
  WriteControlFile(edit.before);
  const Replayed run = Replay(std::string(kToEditArchives) + edit.keys + kQuitAll);
  ASSERT_EQ(run.status, 0) << run.errors;
  for (const Shown& shown : edit.shown)
    EXPECT_EQ(
        run.Snap(shown.snap).Text(shown.row, shown.column, static_cast<int>(shown.text.size())),
        shown.text)
        << shown.snap;
  for (const auto& [event, count] : edit.counted) EXPECT_EQ(run.Count(event), count) << event;
  EXPECT_EQ(ControlFile(), edit.after);
}

INSTANTIATE_TEST_SUITE_P(, EditReplay, ::testing::ValuesIn(kEdits),
                         [](const ::testing::TestParamInfo<Edit>& info) {
                           return info.param.name;
                         });

}  // namespace
