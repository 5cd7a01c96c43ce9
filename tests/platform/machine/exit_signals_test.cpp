// SPDX-License-Identifier: MIT
// SIGINT, SIGTERM and SIGHUP in the middle of the tools' work, at points where each is held (a
// question waiting for its key): the machine removes what the
// tool had made so far and ends with 128 + the signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/platform/machine/dos_session.h"
#include "tests/support/host_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class StoppedTools : public ::testing::TestWithParam<int> {
 protected:
  StoppedTools() { ::setenv("QUELM_HOME", home().c_str(), 1); }
  ~StoppedTools() override {
    session_.reset();
    ::unsetenv("QUELM_HOME");
  }

  fs::path home() const { return temp_.path() / "home"; }
  fs::path C(const std::string& relative = "") const { return home() / "C" / relative; }

  // A tool of the build run to its end.
  static int Run(const std::string& command) { return testing::RunTool(command); }
  // quelm-dos /C LINE, the line kept from the host shell.
  static std::string Dos(const std::string& line) {
    return std::string(QUELM_DOS_BINARY) + " /C '" + line + "'";
  }
  static std::string Drive(const std::string& words) {
    return std::string(QUELM_DRIVE_BINARY) + " " + words;
  }

  void Start() { session_.emplace(); }
  void Send(const std::string& text) { session_->Send(text); }
  void Await(const std::string& text) { session_->Await(text); }
  // Sends the signal of the test; the exit status.
  int Terminate() { return session_->Stop(GetParam()); }
  // The tools' temporary files and folders anywhere on C:.
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(C())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("LH", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".TMP")
        found.push_back(fs::relative(entry.path(), C()).string());
    }
    return found;
  }
  static void Write(const fs::path& path, const std::string& bytes) {
    testing::WriteHostFile(path, bytes);
  }
  static std::string Noise(std::size_t size) {
    std::string bytes(size, '\0');
    unsigned state = 11;
    for (char& c : bytes) c = static_cast<char>((state = state * 1103515245 + 12345) >> 16);
    return bytes;
  }

  testing::TempFolder temp_;
  std::optional<testing::DosSession> session_;
};

// lha a held at the question about its source's drive, which has no diskette in it (a FIFO
// among the sources is never opened, so never holds it): its archive so far goes.
TEST_P(StoppedTools, DuringLhaA) {
  Start();
  Await(">");
  Send("lha a c:\\arc a:\\*.*\n");
  Await("Abort, Retry, Fail?");
  EXPECT_FALSE(Temporaries().empty()) << "lha a builds its archive in a temporary file";
  EXPECT_EQ(Terminate(), 128 + GetParam());
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(C("ARC.LZH")));
}

// splice waiting for the second diskette: the half-joined archive goes.
TEST_P(StoppedTools, DuringSplice) {
  Write(C("DATA/BIG.BIN"), Noise(500000));
  ASSERT_EQ(Run(Dos("lha a c:\\big c:\\data\\*.*")), 0);
  ASSERT_EQ(Run(Drive("new S1 360K")), 0);
  ASSERT_EQ(Run(Drive("new S2 360K")), 0);
  ASSERT_EQ(Run(Drive("insert S1")), 0);
  Start();
  Await(">");
  Send("slice c:\\big.lzh a:\n");
  Await("and press any key");
  ASSERT_EQ(Run(Drive("insert S2")), 0);
  Send("x");
  Await(">");
  Send("del c:\\big.lzh\n");
  Await(">");
  ASSERT_EQ(Run(Drive("insert S1")), 0);
  Send("splice a:\n");
  Await("Insert diskette with");
  EXPECT_FALSE(Temporaries().empty()) << "the first piece is joined into a temporary file";
  EXPECT_EQ(Terminate(), 128 + GetParam());
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(C("BIG.LZH")));
}

// lha e asking whether to overwrite a file: the members decoded ahead, and their folder, go;
// the file asked about is as it was.
TEST_P(StoppedTools, DuringLhaE) {
  Write(C("DATA/A.TXT"), "archived a");
  Write(C("DATA/B.BIN"), Noise(300000));
  ASSERT_EQ(Run(Dos("lha a c:\\arc c:\\data\\*.*")), 0);
  Write(C("OUT/A.TXT"), "the user's own a");
  Start();
  Await(">");
  Send("cd \\out\n");
  Await(">");
  Send("lha e c:\\arc\n");
  Await("Overwrite?");
  EXPECT_FALSE(Temporaries().empty()) << "members are decoded ahead into a temporary folder";
  EXPECT_EQ(Terminate(), 128 + GetParam());
  EXPECT_EQ(Temporaries(), std::vector<std::string>{});
  EXPECT_EQ(testing::ReadHostFile(C("OUT/A.TXT")), "the user's own a");
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedTools, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == SIGINT    ? "SIGINT"
                                  : info.param == SIGTERM ? "SIGTERM"
                                                          : "SIGHUP";
                         });

}  // namespace
}  // namespace platform
