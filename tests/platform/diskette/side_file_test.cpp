// SPDX-License-Identifier: MIT
// The box's side files and its lock across processes: what a killed writer left is removed by
// the next process that opens the box or changes it, what a live writer holds stays, and
// removes made at once each take their diskette out of the box once.
#include "platform/diskette/side_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/diskette/diskette_box.h"
#include "platform/diskette/image_diskette.h"
#include "tests/support/host_files.h"

namespace platform::diskette {
namespace {

namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::WriteHostFile;

void Tell(int fd, const std::string& text) {
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(2);
}

// A forked process that runs `work`, which tells the parent what it has to say through the
// descriptor it is given (one write each, so that the words of processes running at once never
// mix), and then ends. A process still running at the end of the test is killed.
class Child {
 public:
  explicit Child(const std::function<void(int tell)>& work) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(pipe_fds[0]);
      try {
        work(pipe_fds[1]);
      } catch (const std::exception& error) {
        Tell(pipe_fds[1], std::string("raw: ") + error.what());
      }
      _exit(0);
    }
    close(pipe_fds[1]);
    told_ = pipe_fds[0];
  }
  ~Child() {
    if (pid_ > 0) Kill();
    if (told_ >= 0) close(told_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // What it told, up to its end or up to its first line's end.
  std::string Told(bool one_line = false) {
    std::string told;
    char c;
    while (read(told_, &c, 1) == 1) {
      if (one_line && c == '\n') break;
      told += c;
    }
    return told;
  }
  void Kill() {
    kill(pid_, SIGKILL);
    Wait();
  }
  void Wait() {
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int told_ = -1;
};

// A writer of a new version of `file` that has made its side file and written into it, and
// then waits to be killed; side() is its side file.
class Writer {
 public:
  explicit Writer(const fs::path& file)
      : child_([file](int tell) {
          Outcome<SideFile> made = SideFile::Beside(file);
          if (!made) _exit(1);
          WriteHostFile(made->path(), "half of a new version");
          Tell(tell, made->path().string() + "\n");
          for (;;) pause();
        }),
        side_(child_.Told(true)) {}

  const fs::path& side() const { return side_; }
  void Kill() { child_.Kill(); }

 private:
  Child child_;
  fs::path side_;
};

// Every file under the box's folder, with what it holds.
std::map<fs::path, std::string> FilesOf(const fs::path& folder) {
  std::map<fs::path, std::string> files;
  for (const fs::directory_entry& item : fs::recursive_directory_iterator(folder))
    if (item.is_regular_file()) files[item.path()] = ReadHostFile(item.path());
  return files;
}

TEST(SideFile, IsRemovedUnlessPutInPlaceAndItsOwnProcessNeverTakesItForALeftover) {
  testing::TempFolder temp;
  const fs::path file = temp.path() / "X.img";
  fs::path first;
  {
    Outcome<SideFile> side = SideFile::Beside(file);
    ASSERT_TRUE(side) << side.refusal();
    first = side->path();
    EXPECT_TRUE(fs::exists(first));
    RemoveLeftoverSideFiles(temp.path(), [](std::string_view) { return true; });
    EXPECT_TRUE(fs::exists(first)) << "held by this process";
  }
  EXPECT_FALSE(fs::exists(first)) << "never put in place";
  Outcome<SideFile> side = SideFile::Beside(file);
  ASSERT_TRUE(side);
  WriteHostFile(side->path(), "whole");
  EXPECT_FALSE(side->PutInPlace());
  EXPECT_EQ(ReadHostFile(file), "whole");
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), {}), 1);
}

struct StoreFiles {
  BoxStore store;
  std::vector<std::string> written;  // the box's files a writer makes new versions of
  std::string held;                  // the file of the writer still writing
};

class BoxLeftovers : public ::testing::TestWithParam<StoreFiles> {};

TEST_P(BoxLeftovers, KilledWritersSideFilesGoAtTheNextOpenOrChangeAndNothingElseDoes) {
  testing::TempFolder temp;
  const fs::path folder = temp.path() / "A";
  {
    DisketteBox box(folder, GetParam().store);
    box.CreateDefaults();
    box.Insert("MONDAY");
  }
  const auto before = FilesOf(folder);
  std::vector<fs::path> left;
  for (const std::string& file : GetParam().written) {
    Writer killed(folder / file);
    ASSERT_TRUE(fs::exists(killed.side())) << killed.side();
    killed.Kill();
    left.push_back(killed.side());
  }
  Writer live(folder / GetParam().held);
  // Names like a side file's that are none of the box's, or no side file of the box at all.
  const std::vector<fs::path> others = {
      folder / "MONDAY.img.new", folder / "notes.txt.new-1-2", folder / "MONDAY.img.new-1-x",
      folder / "MONDAY.img.new-1-2" / "x", folder / "removed" / "A.img.new-1-2"};
  for (const fs::path& other : others) WriteHostFile(other, "not the box's");
  const fs::path outside = temp.path() / "outside";
  WriteHostFile(outside, "elsewhere");
  fs::create_symlink(outside, folder / "TUESDAY.img.new-3-4");
  const auto sides = FilesOf(folder).size() - before.size();

  DisketteBox box(folder, GetParam().store);
  box.CreateDefaults();
  for (const fs::path& side : left) EXPECT_FALSE(fs::exists(side)) << side;
  EXPECT_TRUE(fs::exists(live.side()));
  for (const fs::path& other : others) EXPECT_EQ(ReadHostFile(other), "not the box's") << other;
  EXPECT_TRUE(fs::is_symlink(folder / "TUESDAY.img.new-3-4"));
  EXPECT_EQ(ReadHostFile(outside), "elsewhere");
  auto now = FilesOf(folder);
  EXPECT_EQ(now.size(), before.size() + sides - left.size());
  for (const auto& [file, bytes] : before) EXPECT_EQ(now[file], bytes) << file;
  EXPECT_EQ(box.Inserted(), "MONDAY");

  // A writer killed while the box is open: its side file goes at the box's next change.
  live.Kill();
  box.Create("ARCHIVE", DisketteType::k720K);
  EXPECT_FALSE(fs::exists(live.side()));
}

INSTANTIATE_TEST_SUITE_P(
    Stores, BoxLeftovers,
    ::testing::Values(
        StoreFiles{BoxStore::kImages, {"MONDAY.img", "inserted", "NEW.img"}, "TUESDAY.img"},
        StoreFiles{
            BoxStore::kFolders, {"MONDAY/diskette.ini", "inserted"}, "TUESDAY/diskette.ini"}),
    [](const auto& info) { return info.param.store == BoxStore::kImages ? "Images" : "Folders"; });

// Removes the diskettes of `labels` from the box at once, one process for each, all started
// before any begins; what each says (nothing when it removed its diskette).
std::vector<std::string> RemoveAtOnce(const fs::path& folder,
                                      const std::vector<std::string>& labels) {
  int go[2];
  if (pipe(go) != 0) return {};
  std::vector<std::unique_ptr<Child>> removers;
  for (const std::string& label : labels)
    removers.push_back(std::make_unique<Child>([&, label](int tell) {
      close(go[1]);
      char c;
      while (read(go[0], &c, 1) > 0) {
      }
      try {
        DisketteBox(folder).Remove(label);
      } catch (const BoxError& error) {
        Tell(tell, error.what());
      }
    }));
  close(go[0]);
  close(go[1]);
  std::vector<std::string> said;
  for (auto& remover : removers) said.push_back(remover->Told());
  return said;
}

// The serial numbers of the images in a folder, each once as often as it is there.
std::multiset<std::uint32_t> SerialsIn(const fs::path& folder) {
  std::multiset<std::uint32_t> serials;
  for (const fs::directory_entry& item : fs::directory_iterator(folder))
    if (const auto facts = ReadImage(item.path())) serials.insert(facts->serial);
  return serials;
}

// A box of images in a folder of its own.
class BoxRemove : public ::testing::Test {
 protected:
  testing::TempFolder temp_;
  const fs::path folder_ = temp_.path() / "A";
  DisketteBox box_{folder_};
};

TEST_F(BoxRemove, TwentyAtOnceOfDiskettesWhosePlacesInRemovedMeetTakeEachOutOnce) {
  // D.img in "removed" already: D goes to removed/D-2.img, where D-2.img goes too.
  box_.Create("D", DisketteType::k360K);
  box_.Remove("D");
  std::vector<std::string> labels = {"D"};
  for (int n = 2; n <= 20; ++n) labels.push_back("D-" + std::to_string(n));
  for (const std::string& label : labels) box_.Create(label, DisketteType::k360K);
  std::multiset<std::uint32_t> serials = SerialsIn(folder_);
  serials.merge(SerialsIn(folder_ / "removed"));
  ASSERT_EQ(std::set(serials.begin(), serials.end()).size(), 21u);

  for (const std::string& said : RemoveAtOnce(folder_, labels)) EXPECT_EQ(said, "");
  EXPECT_TRUE(box_.List().empty());
  EXPECT_EQ(SerialsIn(folder_ / "removed"), serials);
}

TEST_F(BoxRemove, TwentyAtOnceOfOneLabelTakeItOutOnceAndRefuseTheRestInWords) {
  box_.Create("SAME", DisketteType::k360K);
  box_.Insert("SAME");
  const std::string image = ReadHostFile(folder_ / "SAME.img");
  const std::vector<std::string> said = RemoveAtOnce(folder_, std::vector<std::string>(20, "SAME"));
  EXPECT_EQ(std::count(said.begin(), said.end(), ""), 1);
  EXPECT_EQ(std::count(said.begin(), said.end(), "no diskette labelled SAME in the box"), 19);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "removed"), {}), 1);
  EXPECT_EQ(ReadHostFile(folder_ / "removed" / "SAME.img"), image);
  EXPECT_FALSE(box_.Inserted());
  EXPECT_FALSE(box_.MissingInserted());
}

}  // namespace
}  // namespace platform::diskette
