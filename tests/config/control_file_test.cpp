// SPDX-License-Identifier: MIT
#include "config/control_file.h"

#include <filesystem>

#include "platform/core/errors.h"
#include "platform/dos/dos.h"
#include "platform/replay/headless_console.h"
#include "sys/text_files.h"
#include "tests/program/program_fixture.h"

namespace {

using program::ArchiveEntry;

// The machine's file services, except that the first file written is a host disk that fills up
// while its data waits in the buffer: the writes seem to succeed, nothing reaches the disk, and
// the close reports the full disk.
class FullOnFirstClose final : public platform::dos::Dos {
 public:
  explicit FullOnFirstClose(platform::dos::Dos& dos) : dos_(dos) {}

  bool DriveExists(char letter) const override { return dos_.DriveExists(letter); }
  char CurrentDrive() const override { return dos_.CurrentDrive(); }
  void SetCurrentDrive(char letter) override { dos_.SetCurrentDrive(letter); }
  std::string CurrentDirectory(char letter) override { return dos_.CurrentDirectory(letter); }
  void ChangeDirectory(std::string_view path) override { dos_.ChangeDirectory(path); }
  void MakeDirectory(std::string_view path) override { dos_.MakeDirectory(path); }
  void RemoveDirectory(std::string_view path) override { dos_.RemoveDirectory(path); }
  std::string FullPath(std::string_view path) override { return dos_.FullPath(path); }
  platform::dos::Handle Open(std::string_view path, platform::dos::Access access) override {
    return dos_.Open(path, access);
  }
  platform::dos::Handle Create(std::string_view path) override {
    const platform::dos::Handle handle = dos_.Create(path);
    if (!failed_ && failing_ == 0) failing_ = handle;
    return handle;
  }
  std::size_t Read(platform::dos::Handle handle, std::span<char> buffer) override {
    return dos_.Read(handle, buffer);
  }
  std::size_t Write(platform::dos::Handle handle, std::span<const char> data) override {
    return handle == failing_ ? data.size() : dos_.Write(handle, data);
  }
  std::uint64_t Seek(platform::dos::Handle handle, std::int64_t offset, int whence) override {
    return dos_.Seek(handle, offset, whence);
  }
  void Close(platform::dos::Handle handle) override {
    dos_.Close(handle);
    if (handle != failing_) return;
    failing_ = 0;
    failed_ = true;
    throw platform::DosError(platform::doserr::kDiskFull, "C:\\QUELMARC.$$$");
  }
  platform::dos::FileStamp GetStamp(platform::dos::Handle handle) override {
    return dos_.GetStamp(handle);
  }
  void SetStamp(platform::dos::Handle handle, platform::dos::FileStamp stamp) override {
    dos_.SetStamp(handle, stamp);
  }
  void StampUnixTime(platform::dos::Handle handle, std::int64_t unix_time) override {
    dos_.StampUnixTime(handle, unix_time);
  }
  void Delete(std::string_view path) override { dos_.Delete(path); }
  void Rename(std::string_view from, std::string_view to, bool replace) override {
    dos_.Rename(from, to, replace);
  }
  std::optional<platform::dos::DirEntry> Stat(std::string_view path) override {
    return dos_.Stat(path);
  }
  std::optional<platform::dos::DirEntry> StatHostName(std::string_view folder,
                                                      std::string_view name) override {
    return dos_.StatHostName(folder, name);
  }
  bool HoldsHostNames(std::string_view folder) override { return dos_.HoldsHostNames(folder); }
  void MakeDirectoryHostName(std::string_view folder, std::string_view name) override {
    dos_.MakeDirectoryHostName(folder, name);
  }
  void RenameOriginToHostName(const platform::dos::FileOrigin& origin, std::string_view folder,
                              std::string_view name, bool replace) override {
    dos_.RenameOriginToHostName(origin, folder, name, replace);
  }
  void SetUnixTime(std::string_view path, std::int64_t unix_time) override {
    dos_.SetUnixTime(path, unix_time);
  }
  std::vector<platform::dos::DirEntry> Find(std::string_view pattern,
                                            std::uint8_t attributes) override {
    return dos_.Find(pattern, attributes);
  }
  std::vector<platform::dos::DirEntry> FindNext(platform::dos::Search& search,
                                                std::size_t most) override {
    return dos_.FindNext(search, most);
  }
  platform::dos::DiskFree FreeSpace(char letter) override { return dos_.FreeSpace(letter); }
  std::string VolumeLabel(char letter) override { return dos_.VolumeLabel(letter); }
  std::uint32_t SerialNumber(char letter) override { return dos_.SerialNumber(letter); }
  platform::dos::CriticalErrorHandler SetCriticalErrorHandler(
      platform::dos::CriticalErrorHandler handler) override {
    return dos_.SetCriticalErrorHandler(std::move(handler));
  }
  platform::dos::Handle CreateNew(std::string_view path) override { return dos_.CreateNew(path); }
  platform::dos::FileOrigin OriginOf(platform::dos::Handle handle) override {
    return dos_.OriginOf(handle);
  }
  platform::dos::Handle Reopen(const platform::dos::FileOrigin& origin,
                               platform::dos::Access access) override {
    return dos_.Reopen(origin, access);
  }
  void DeleteOrigin(const platform::dos::FileOrigin& origin) override { dos_.DeleteOrigin(origin); }
  void MarkTemporary(const platform::dos::FileOrigin& origin) override {
    dos_.MarkTemporary(origin);
  }
  void UnmarkTemporary(const platform::dos::FileOrigin& origin) override {
    dos_.UnmarkTemporary(origin);
  }
  platform::dos::FileOrigin OriginOfPath(std::string_view path) override {
    return dos_.OriginOfPath(path);
  }
  void RemoveTemporaries() override { dos_.RemoveTemporaries(); }
  void RenameOrigin(const platform::dos::FileOrigin& origin, std::string_view to,
                    bool replace) override {
    dos_.RenameOrigin(origin, to, replace);
  }
  std::optional<std::string> AwaitedVolume(char letter) override {
    return dos_.AwaitedVolume(letter);
  }
  platform::dos::CriticalAnswer AskCritical(char letter, bool writing,
                                            const std::optional<std::string>& awaited,
                                            const std::optional<std::string>& fault) override {
    return dos_.AskCritical(letter, writing, awaited, fault);
  }

 private:
  platform::dos::Dos& dos_;
  platform::dos::Handle failing_ = 0;
  bool failed_ = false;
};

class ControlFileTest : public programtest::ProgramFixture {
 protected:
  program::Program& Installed() {
    program::Program& p = program();
    p.trap.Install(p);
    return p;
  }
  std::vector<std::pair<std::string, std::string>> Archives() {
    std::vector<std::pair<std::string, std::string>> list;
    const program::ProgramState& s = program().state;
    for (int k = 1; k <= s.ArchiveCount; ++k)
      list.emplace_back(s.ArchiveTable[k - 1].SourceSpec, s.ArchiveTable[k - 1].BackupName);
    return list;
  }
  // The header's two fields and the archives, as the state holds them.
  std::pair<std::pair<std::string, std::string>, std::vector<std::pair<std::string, std::string>>>
  Table() {
    return {{program().state.FloppyDrive, program().state.BackupMode}, Archives()};
  }
  // Loads a file that must stop the program; returns the stop.
  program::ProgramStop LoadStops(const std::string& bytes) {
    WriteControlFile(bytes);
    keys = {"x", "\r"};
    try {
      config::LoadControlFile(Installed());
    } catch (const program::ProgramStop& stop) {
      EXPECT_EQ(ReadControlFile(), bytes) << "the file is left as it was";
      return stop;
    }
    ADD_FAILURE() << "no stop";
    return {};
  }
};

TEST_F(ControlFileTest, MissingFileIsCreatedWithTheDefaultLine) {
  program::Program& p = Installed();
  config::LoadControlFile(p);
  EXPECT_EQ(ReadControlFile(), "a:,ASK\r\n");
  EXPECT_EQ(p.state.FloppyDrive, "a:");
  EXPECT_EQ(p.state.BackupMode, "ASK");
  EXPECT_EQ(p.state.ArchiveCount, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"cmd c:", "cmd cd\\"}));
}

TEST_F(ControlFileTest, ReaderFieldRules) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string drive, mode;
    std::vector<std::pair<std::string, std::string>> archives;
  };
  const std::vector<Case> cases = {
      {"blanks around the header", " b: , ask \r\n", "b:", "ASK", {}},
      {"case of the drive kept", "B:,Ask\r\n", "B:", "ASK", {}},
      {"empty names count up",
       "a:,ASK\r\nC:\\DATA\\*.TXT,\r\nC:\\X\\*.*,\r\n",
       "a:",
       "ASK",
       {{"C:\\DATA\\*.TXT", "UNK1"}, {"C:\\X\\*.*", "UNK2"}}},
      {"short names padded, long kept",
       "a:,ASK\r\nC:\\A\\*.*,AB\r\nC:\\B\\*.*,ABCDEF\r\n",
       "a:",
       "ASK",
       {{"C:\\A\\*.*", "AB--"}, {"C:\\B\\*.*", "ABCDEF"}}},
      {"quotes keep commas and line ends",
       "a:,ASK\r\n\"C:\\A,B\\*.*\"  ,\"NA\r\nME\"\r\n",
       "a:",
       "ASK",
       {{"C:\\A,B\\*.*", "NA\r\nME"}}},
      {"blanks inside a field stay, at its ends go",
       "a:,ASK\r\n  C:\\My Documents\\*.*  ,DOCS\r\n",
       "a:",
       "ASK",
       {{"C:\\My Documents\\*.*", "DOCS"}}},
      {"line feeds alone end lines as Linux editors write them",
       "a:,ASK\nc:\\data\\*.*,DATA\nc:\\x\\*.*,X\n",
       "a:",
       "ASK",
       {{"c:\\data\\*.*", "DATA"}, {"c:\\x\\*.*", "X---"}}},
      {"line ends of both kinds in one file",
       "a:,ASK\r\nC:\\X\\*.*,WO\nC:\\Y\\*.*,RK\r\n\n\n",
       "a:",
       "ASK",
       {{"C:\\X\\*.*", "WO--"}, {"C:\\Y\\*.*", "RK--"}}},
      {"a quoted field keeps a lone line feed",
       "a:,ASK\n\"C:\\A\nB\\*.*\"\nNAME\n",
       "a:",
       "ASK",
       {{"C:\\A\nB\\*.*", "NAME"}}},
      {"a Ctrl-Z after the last line ends the file",
       "a:,ASK\r\nC:\\X\\*.*,ABCD\r\n\x1a",
       "a:",
       "ASK",
       {{"C:\\X\\*.*", "ABCD"}}},
      {"nothing after a Ctrl-Z is read",
       "a:,ASK\nC:\\X\\*.*,ABCD\x1a\nC:\\Y\\*.*,MORE\n",
       "a:",
       "ASK",
       {{"C:\\X\\*.*", "ABCD"}}},
      {"a line without its comma pairs across lines",
       "a:,ASK\r\nC:\\DATA\\*.*\r\nC:\\WORK\\*.*,WORK,DATA\r\n",
       "a:",
       "ASK",
       {{"C:\\DATA\\*.*", "C:\\WORK\\*.*"}, {"WORK", "DATA"}}},
      {"a blank line inside gives an empty field",
       "a:,ASK\r\n\r\nC:\\X\\*.*\r\n",
       "a:",
       "ASK",
       {{"", "C:\\X\\*.*"}}},
      {"no line end after the last field",
       "a:,ASK\r\nC:\\X\\*.*,ABCD",
       "a:",
       "ASK",
       {{"C:\\X\\*.*", "ABCD"}}},
      {"a quote that nothing closes ends at its line's end",
       "a:,ASK\r\nC:\\X\\*.*,\"AB, CD \r\nC:\\Y\\*.*,EFGH\r\n",
       "a:",
       "ASK",
       {{"C:\\X\\*.*", "AB, CD "}, {"C:\\Y\\*.*", "EFGH"}}},
      {"blank lines at the end are the end",
       "a:,ASK\r\nC:\\X\\*.*,ABCD\r\n\r\n  \r\n\r\n",
       "a:",
       "ASK",
       {{"C:\\X\\*.*", "ABCD"}}},
  };
  for (const Case& c : cases) {
    WriteControlFile(c.bytes);
    program::Program& p = Installed();
    config::LoadControlFile(p);
    EXPECT_EQ(p.state.FloppyDrive, c.drive) << c.name;
    EXPECT_EQ(p.state.BackupMode, c.mode) << c.name;
    EXPECT_EQ(Archives(), c.archives) << c.name;
    EXPECT_EQ(ReadControlFile(), c.bytes) << c.name;
  }
}

TEST_F(ControlFileTest, TwentyArchivesAtMost) {
  std::string bytes = "a:,ASK\r\n";
  for (int k = 1; k <= 25; ++k)
    bytes += "C:\\D" + std::to_string(k) + "\\*.*,N" + std::to_string(k) + "\r\n";
  WriteControlFile(bytes);
  program::Program& p = Installed();
  config::LoadControlFile(p);
  ASSERT_EQ(p.state.ArchiveCount, 20);
  EXPECT_EQ(p.state.ArchiveTable[19].SourceSpec, "C:\\D20\\*.*");
  EXPECT_EQ(p.state.ArchiveTable[19].BackupName, "N20-");
  config::SaveControlFile(p);
  EXPECT_EQ(ReadControlFile().find("D21"), std::string::npos);
}

TEST_F(ControlFileTest, FilesThatEndTooSoonStopWithInputPastEnd) {
  for (const std::string bytes : {"", "a:\r\n", "a:,ASK\r\nC:\\X\\*.*\r\n",
                                  "a:,ASK\r\nC:\\DATA\\*.*\r\nC:\\WORK\\*.*,WORK\r\n"}) {
    const program::ProgramStop stop = LoadStops(bytes);
    EXPECT_EQ(stop.code, platform::rterr::kInputPastEnd) << bytes;
    EXPECT_TRUE(stop.trapped);
    EXPECT_NE(stop.Words().find("quelmarc.dat"), std::string::npos) << stop.Words();
    EXPECT_NE(stop.Words().find("Input past end"), std::string::npos) << stop.Words();
  }
}

TEST_F(ControlFileTest, BinaryGarbageLoadsOrStopsCleanly) {
  std::string bytes = "a:,ASK\r\n";
  for (int b = 0; b < 256; ++b)
    if (b != 0x1A) bytes.push_back(static_cast<char>(b));
  bytes += ",NAME,LAST\r\n";
  WriteControlFile(bytes);
  program::Program& p = Installed();
  config::LoadControlFile(p);
  // Its LF, CR and comma end fields; the quote inside is plain text.
  ASSERT_EQ(p.state.ArchiveCount, 3);
  EXPECT_EQ(p.state.ArchiveTable[0].SourceSpec.size(), 10u);
  EXPECT_EQ(p.state.ArchiveTable[0].BackupName, "\x0b\x0c--");
  EXPECT_EQ(p.state.ArchiveTable[1].SourceSpec.size(), 29u);
  EXPECT_EQ(p.state.ArchiveTable[1].BackupName.size(), 211u);
  EXPECT_EQ(p.state.ArchiveTable[2].SourceSpec, "NAME");
  EXPECT_EQ(p.state.ArchiveTable[2].BackupName, "LAST");
  EXPECT_EQ(ReadControlFile(), bytes);
}

TEST_F(ControlFileTest, SavedFileReadsBackTheSameTable) {
  program::Program& p = Installed();
  p.state.FloppyDrive = "b:";
  p.state.BackupMode = "ASK";
  p.state.ArchiveCount = 2;
  p.state.ArchiveTable[0] = ArchiveEntry{"C:\\DATA\\*.TXT", "DATA"};
  p.state.ArchiveTable[1] = ArchiveEntry{"D:\\WORK\\*.*", "WORK"};
  p.state.ArchiveTable[2] = ArchiveEntry{"stale", "OLD!"};
  p.state.ChangesMade = true;
  config::SaveControlFile(p);
  EXPECT_EQ(ReadControlFile(), "b:,ASK\r\nC:\\DATA\\*.TXT,DATA\r\nD:\\WORK\\*.*,WORK\r\n");
  EXPECT_FALSE(p.state.ChangesMade);
  EXPECT_FALSE(std::filesystem::exists(home / "C" / "quelmarc.$$$"));
  p.state.ArchiveCount = 0;
  config::LoadControlFile(p);
  EXPECT_EQ(Archives(), (std::vector<std::pair<std::string, std::string>>{
                            {"C:\\DATA\\*.TXT", "DATA"}, {"D:\\WORK\\*.*", "WORK"}}));
  p.state.ArchiveCount = 0;
  config::SaveControlFile(p);
  EXPECT_EQ(ReadControlFile(), "b:,ASK\r\n");
}

TEST_F(ControlFileTest, AQuotedCommaOfAHandWrittenFileSurvivesASave) {
  // A comma inside quotes would split the field in two if written bare.
  WriteControlFile("a:,ASK\r\n\"C:\\A,B\\*.*\",AB\r\nC:\\P\\*.*,PLN1\r\n");
  program::Program& p = Installed();
  config::LoadControlFile(p);
  const auto loaded = Archives();
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0].first, "C:\\A,B\\*.*");
  p.state.ChangesMade = true;
  config::SaveControlFile(p);
  EXPECT_EQ(ReadControlFile(), "a:,ASK\r\n\"C:\\A,B\\*.*\",AB--\r\nC:\\P\\*.*,PLN1\r\n");
  p.state.ArchiveCount = 0;
  config::LoadControlFile(p);
  EXPECT_EQ(Archives(), loaded);
}

TEST_F(ControlFileTest, WhatWasReadIsSavedSoThatItReadsTheSame) {
  // A field the reader gives back as it stands is written bare; one it would split, or whose
  // blanks at the ends it would drop, is written in quotes.
  struct Case {
    const char* name;
    std::string bytes, saved;
  };
  const std::vector<Case> cases = {
      {"plain fields keep their form", "b:,ASK\r\nC:\\D\\*.*,DATA\r\nC:\\A\"B\\*.*,AB\"C\r\n",
       "b:,ASK\r\nC:\\D\\*.*,DATA\r\nC:\\A\"B\\*.*,AB\"C\r\n"},
      {"quotes that hold nothing to keep go", "\" a: \",\"ask\"\r\n\"C:\\D\\*.*\",\"DATA\"\r\n",
       "a:,ASK\r\nC:\\D\\*.*,DATA\r\n"},
      {"blanks at the ends", "a:,ASK\r\n\"  C:\\D\\*.*\",\"DA  \"\r\n",
       "a:,ASK\r\n\"  C:\\D\\*.*\",\"DA  \"\r\n"},
      {"line ends of each kind", "\"a:\n\",ASK\r\n\"C:\\D\r\n\\*.*\",\"DA\rTA\"\r\n",
       "\"a:\n\",ASK\r\n\"C:\\D\r\n\\*.*\",\"DA\rTA\"\r\n"},
      {"a quote that nothing closes", "a:,ASK\r\nC:\\D\\*.*,\"DA,TA\r\nC:\\E\\*.*,EFGH",
       "a:,ASK\r\nC:\\D\\*.*,\"DA,TA\"\r\nC:\\E\\*.*,EFGH\r\n"},
  };
  for (const Case& c : cases) {
    WriteControlFile(c.bytes);
    program::Program& p = Installed();
    config::LoadControlFile(p);
    const auto loaded = Table();
    p.state.ChangesMade = true;
    config::SaveControlFile(p);
    EXPECT_EQ(ReadControlFile(), c.saved) << c.name;
    config::LoadControlFile(p);
    EXPECT_EQ(Table(), loaded) << c.name;
  }
}

TEST_F(ControlFileTest, FailedSaveKeepsTheOldFile) {
  const std::string old = "a:,ASK\r\nC:\\KEEP\\*.*,KEEP\r\n";
  WriteControlFile(old);
  program::Program& p = Installed();
  config::LoadControlFile(p);
  // The new file cannot be created: its name is taken by a directory.
  std::filesystem::create_directory(home / "C" / "quelmarc.$$$");
  p.state.ArchiveCount = 0;
  p.state.ChangesMade = true;
  keys = {"\r"};
  EXPECT_THROW(config::SaveControlFile(p), program::ProgramStop);
  EXPECT_EQ(ReadControlFile(), old);
  EXPECT_TRUE(p.state.ChangesMade);
}

TEST_F(ControlFileTest, SaveAfterTheFileWasRemovedWritesItAgain) {
  program::Program& p = Installed();
  config::LoadControlFile(p);
  std::filesystem::remove(ControlFilePath());
  config::SaveControlFile(p);
  EXPECT_EQ(ReadControlFile(), "a:,ASK\r\n");
}

TEST_F(ControlFileTest, DiskFullFoundAtTheCloseIsRetriedFromTheFirstLineOrGivenUp) {
  const std::string old = "a:,ASK\r\nC:\\KEEP\\*.*,KEEP\r\n";
  const std::string saved = old + "C:\\NEW\\*.*,NEW-\r\n";
  for (const std::string answer : {"x", "\x1b"}) {
    WriteControlFile(old);
    config::LoadControlFile(Installed());
    FullOnFirstClose dos(machine->dos());
    sys::TextFiles files(dos);
    program::ErrorTrap trap;
    program::Program p(console, program().shell, program().disk, files, trap);
    trap.Install(p);
    p.state = program().state;
    p.state.ArchiveTable[1] = {"C:\\NEW\\*.*", "NEW-"};
    p.state.ArchiveCount = 2;
    p.state.ChangesMade = true;

    keys = {answer};  // Esc gives up, any other key tries again
    config::SaveControlFile(p);
    EXPECT_TRUE(keys.empty()) << "the full disk was reported";
    const bool retried = answer != "\x1b";
    EXPECT_EQ(ReadControlFile(), retried ? saved : old);
    EXPECT_EQ(p.state.ChangesMade, !retried);
    EXPECT_FALSE(std::filesystem::exists(home / "C" / "quelmarc.$$$"));
  }
}

}  // namespace
