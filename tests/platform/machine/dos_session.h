// SPDX-License-Identifier: MIT
// quelm-dos of the build at its prompt, on pipes, for the tests that need a machine's program
// running meanwhile; and the build's tools run to their end.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace platform::testing {

class DosSession {
 public:
  // On the machine QUELM_HOME names; with `file_size_limit`, its writes past that many bytes
  // of any file fail (EFBIG), as on a disk that takes no more.
  explicit DosSession(rlim_t file_size_limit = RLIM_INFINITY) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // A process that a signal ends leaves at once, its threads not joined: under the thread
      // sanitizer that is no fault to report.
      if (const char* options = std::getenv("TSAN_OPTIONS"))
        ::setenv("TSAN_OPTIONS", (std::string(options) + ":report_thread_leaks=0").c_str(), 1);
      const rlimit limit{file_size_limit, file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::signal(SIGXFSZ, SIG_IGN);
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      ::close(in[1]);
      ::close(out[0]);
      ::execl(QUELM_DOS_BINARY, QUELM_DOS_BINARY, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  ~DosSession() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      End();
    }
  }
  DosSession(const DosSession&) = delete;
  DosSession& operator=(const DosSession&) = delete;

  pid_t pid() const { return pid_; }
  void Send(const std::string& text) {
    ASSERT_EQ(::write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Reads the output until `text` has come.
  void Await(const std::string& text) {
    char buffer[4096];
    while (shown_.find(text) == std::string::npos) {
      // Only a guard against a session that waits for something that never comes.
      pollfd ready{out_, POLLIN, 0};
      ASSERT_GT(::poll(&ready, 1, kPatienceMs), 0) << "no \"" << text << "\" came: " << shown_;
      const ssize_t got = ::read(out_, buffer, sizeof buffer);
      ASSERT_GT(got, 0) << "quelm-dos ended before \"" << text << "\": " << shown_;
      shown_.append(buffer, static_cast<std::size_t>(got));
    }
    shown_.erase(0, shown_.find(text) + text.size());
  }
  // Sends `signal` (0: closes the input, which ends the session); the exit status, -1 when
  // the process was ended by a signal.
  int Stop(int signal) {
    if (signal)
      ::kill(pid_, signal);
    else
      ::close(std::exchange(in_, -1));
    return End();
  }

 private:
  static constexpr int kPatienceMs = 60000;
  int End() {
    int status = 0;
    ::waitpid(std::exchange(pid_, -1), &status, 0);
    if (in_ >= 0) ::close(in_);
    ::close(out_);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string shown_;
};

// A command line run by the host shell; its exit status, its output and errors in `output`.
inline int RunTool(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  std::string text;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    text.append(buffer, got);
  const int status = ::pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace platform::testing
