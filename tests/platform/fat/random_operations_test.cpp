// SPDX-License-Identifier: MIT
// A seeded random run of file operations on every kind, up to a full disk and a full root,
// checked against a model of what the volume should hold and by fsck.fat.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <set>

#include "tests/platform/fat/image_fixture.h"
#include "tests/platform/fat/peers.h"

namespace platform::fat {
namespace {

using platform::testing::ReadHostFile;
using testing::Bytes;
using testing::FsckReport;
using testing::Image;
using testing::RunPeer;

constexpr const char* kNames[] = {"A.TXT", "B",   "C.DAT",       "LONGNAME.EXT",
                                  "D1",    "X.Y", "\xE5\x35.BIN"};  // the free mark, then '5'

constexpr int kSteps = 150;
constexpr int kStepsBetweenChecks = 5;

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "\\" + name;
}

bool Inside(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '\\';
}

struct Model {
  std::map<std::string, std::string> files;
  std::set<std::string> folders{""};

  bool Exists(const std::string& path) const {
    return files.contains(path) || folders.contains(path);
  }
  bool Empty(const std::string& folder) const {
    for (const auto& [path, text] : files)
      if (Inside(path, folder)) return false;
    for (const std::string& path : folders)
      if (Inside(path, folder)) return false;
    return true;
  }
  void Move(const std::string& from, const std::string& to) {
    std::map<std::string, std::string> files_after;
    for (auto& [path, text] : files) {
      if (path == from)
        files_after[to] = text;
      else if (Inside(path, from))
        files_after[to + path.substr(from.size())] = text;
      else
        files_after[path] = text;
    }
    std::set<std::string> folders_after;
    for (const std::string& path : folders) {
      if (path == from)
        folders_after.insert(to);
      else if (Inside(path, from))
        folders_after.insert(to + path.substr(from.size()));
      else
        folders_after.insert(path);
    }
    files.swap(files_after);
    folders.swap(folders_after);
  }
};

class RandomRun {
 public:
  RandomRun(const DisketteKind& kind, unsigned seed) : image_(kind), random_(seed) {}

  void Step() {
    switch (Pick(11)) {
      case 0:
      case 1:
        Create();
        break;
      case 2:
      case 3:
      case 4:
        Write();
        break;
      case 5:
        Rename();
        break;
      case 6:
        Delete();
        break;
      case 7:
        MakeFolder();
        break;
      case 8:
        RemoveFolder();
        break;
      case 9:
        FillRoot();
        break;
      default:
        FillDisk();
        break;
    }
  }

  // The volume holds what the model does, and fsck.fat finds nothing wrong.
  void Check() {
    std::map<std::string, std::string> files;
    std::set<std::string> folders{""};
    Walk("", files, folders);
    ASSERT_EQ(folders, model_.folders);
    ASSERT_EQ(files.size(), model_.files.size());
    for (const auto& [path, text] : model_.files) ASSERT_EQ(files[path], text) << path;
    ASSERT_EQ(FsckReport(image_.file()), "");
  }

  // mcopy takes every file off the disk as the model has it.
  void CheckWithMcopy() {
    const std::filesystem::path out = image_.folder() / "out";
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    ASSERT_EQ(RunPeer("mcopy -s -n -i '" + image_.file() + "' '::*' '" + out.string() + "'").status,
              0);
    int compared = 0;
    for (const auto& [path, text] : model_.files) {
      if (path.find('\xE5') != std::string::npos) continue;  // a code page's letter on the host
      std::string host = path;
      std::replace(host.begin(), host.end(), '\\', '/');
      ASSERT_EQ(ReadHostFile(out / host), text) << path;
      ++compared;
    }
    EXPECT_GT(compared, 0);
  }

  bool SawFullDisk() const { return full_disk_; }
  bool SawFullRoot() const { return full_root_; }

 private:
  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
  std::string AnyName() { return kNames[Pick(std::size(kNames))]; }
  std::string AnyFolder() {
    return *std::next(model_.folders.begin(), Pick(model_.folders.size()));
  }
  std::optional<std::string> AnyFile() {
    if (model_.files.empty()) return std::nullopt;
    return std::next(model_.files.begin(), Pick(model_.files.size()))->first;
  }
  std::string Text(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; i += 4) {
      const std::uint32_t word = random_();
      std::memcpy(text.data() + i, &word, std::min<std::size_t>(4, size - i));
    }
    return text;
  }

  // Runs `call`; an error is checked against what the model expects, or taken as a full disk
  // or root (after which the model stays as it is).
  bool Try(const std::function<void()>& call, std::optional<Errc> expected = std::nullopt) {
    try {
      call();
    } catch (const FatError& error) {
      if (expected) {
        EXPECT_EQ(error.code(), *expected) << error.what();
        return false;
      }
      EXPECT_TRUE(error.code() == Errc::kDiskFull || error.code() == Errc::kRootFull)
          << error.what();
      (error.code() == Errc::kDiskFull ? full_disk_ : full_root_) = true;
      return false;
    }
    EXPECT_FALSE(expected.has_value()) << "no error";
    return true;
  }

  void Create() {
    const std::string path = Join(AnyFolder(), AnyName());
    if (model_.folders.contains(path)) {
      Try([&] { volume().Create(path, 0, {}, false); }, Errc::kAccessDenied);
    } else if (Try([&] { volume().Create(path, 0, {}, false); })) {
      model_.files[path] = "";
    }
  }

  void Write() {
    const std::optional<std::string> path = AnyFile();
    if (!path) return Create();
    std::string& text = model_.files[*path];
    const std::size_t offset = Pick(text.size() + 2000);
    const std::string data = Text(Pick(4) == 0 ? Pick(200000) : Pick(20000));
    const Entry entry = *volume().Stat(*path);
    const std::size_t written = volume().Write(entry.ref, offset, Bytes(data));
    if (written == 0) return;
    if (written < data.size()) {
      EXPECT_EQ(volume().Free().free_clusters, 0u);
      full_disk_ = true;
    }
    if (offset > text.size()) text.resize(offset, '\0');
    text.replace(offset, std::min(written, text.size() - offset), data.substr(0, written));
  }

  void Rename() {
    std::vector<std::string> sources(model_.folders.begin(), model_.folders.end());
    sources.erase(sources.begin());  // not the root
    for (const auto& [path, text] : model_.files) sources.push_back(path);
    if (sources.empty()) return;
    const std::string from = sources[Pick(sources.size())];
    const std::string to = Join(AnyFolder(), AnyName());
    const bool replace = Pick(2) == 0;
    const bool folder = model_.folders.contains(from);
    std::optional<Errc> expected;
    if (to == from) {
    } else if (folder && (Inside(to, from))) {
      expected = Errc::kAccessDenied;
    } else if (model_.Exists(to)) {
      if (!replace)
        expected = Errc::kExists;
      else if (folder || model_.folders.contains(to))
        expected = Errc::kAccessDenied;
    }
    if (Try([&] { volume().Rename(from, to, replace); }, expected) && to != from) {
      model_.files.erase(to);
      model_.Move(from, to);
    }
  }

  void Delete() {
    const std::optional<std::string> path = AnyFile();
    if (!path) return;
    volume().Delete(*path);
    model_.files.erase(*path);
  }

  void MakeFolder() {
    const std::string path = Join(AnyFolder(), AnyName());
    const std::optional<Errc> expected =
        model_.Exists(path) ? std::optional(Errc::kExists) : std::nullopt;
    if (Try([&] { volume().MakeFolder(path, {}); }, expected)) model_.folders.insert(path);
  }

  void RemoveFolder() {
    const std::string path = AnyFolder();
    if (path.empty()) return;
    const std::optional<Errc> expected =
        model_.Empty(path) ? std::nullopt : std::optional(Errc::kNotEmpty);
    if (Try([&] { volume().RemoveFolder(path); }, expected)) model_.folders.erase(path);
  }

  void FillRoot() {
    for (int i = 0; !full_root_ && i < 512; ++i) {
      const std::string path = "R" + std::to_string(i);
      if (model_.Exists(path)) continue;
      if (Try([&] { volume().Create(path, 0, {}, false); })) model_.files[path] = "";
    }
  }

  void FillDisk() {
    const std::string path = "BIG" + std::to_string(Pick(3));
    if (model_.folders.contains(path)) return;
    if (!model_.files.contains(path) && !Try([&] { volume().Create(path, 0, {}, false); })) return;
    std::string& text = model_.files[path];
    const std::string data = Text(3000000);
    const Entry entry = *volume().Stat(path);
    const std::size_t written = volume().Write(entry.ref, text.size(), Bytes(data));
    text += data.substr(0, written);
    EXPECT_LT(written, data.size());
    full_disk_ = true;
  }

  void Walk(const std::string& folder, std::map<std::string, std::string>& files,
            std::set<std::string>& folders) {
    for (const Entry& entry : volume().List(folder)) {
      if (entry.name == "." || entry.name == "..") continue;
      const std::string path = Join(folder, entry.name);
      if (entry.attributes & attr::kDirectory) {
        folders.insert(path);
        Walk(path, files, folders);
      } else {
        files[path] = image_.ReadAll(path);
      }
    }
  }

  FatVolume& volume() { return image_.volume(); }

  Image image_;
  std::mt19937 random_;
  Model model_;
  bool full_disk_ = false;
  bool full_root_ = false;
};

class RandomOperationsTest : public ::testing::TestWithParam<DisketteType> {};

TEST_P(RandomOperationsTest, StaysSoundAndHoldsWhatTheModelHolds) {
  SKIP_WITHOUT_PEERS();
  RandomRun run(KindOf(GetParam()), 1000 + static_cast<unsigned>(GetParam()));
  for (int step = 1; step <= kSteps; ++step) {
    run.Step();
    if (step % kStepsBetweenChecks == 0) {
      SCOPED_TRACE("after step " + std::to_string(step));
      run.Check();
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_TRUE(run.SawFullDisk());
  EXPECT_TRUE(run.SawFullRoot());
  run.CheckWithMcopy();
}

INSTANTIATE_TEST_SUITE_P(EveryKind, RandomOperationsTest,
                         ::testing::Values(DisketteType::k160K, DisketteType::k180K,
                                           DisketteType::k320K, DisketteType::k360K,
                                           DisketteType::k720K, DisketteType::k1200K,
                                           DisketteType::k1440K, DisketteType::k2880K));

}  // namespace
}  // namespace platform::fat
