// SPDX-License-Identifier: MIT
#include "platform/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace platform::terminal {
namespace {

constexpr int kExitSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the signal handlers, exit() and std::terminate need to put the terminal back; only
// async-signal-safe calls touch it from a handler.
struct RestoreState {
  int fd = -1;
  termios saved{};
  char leave[512] = {};
  std::size_t leave_length = 0;
  volatile sig_atomic_t armed = 0;
  int wake[2] = {-1, -1};  // written on SIGWINCH to end a wait
  volatile sig_atomic_t resized = 0;
  struct sigaction previous[3] = {};
  struct sigaction previous_winch = {};
  std::terminate_handler previous_terminate = nullptr;
  bool atexit_registered = false;
};

RestoreState state;

void WriteAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd out{fd, POLLOUT, 0};
        ::poll(&out, 1, 100);
        continue;
      }
      return;
    }
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

void RestoreNow() {
  if (!state.armed) return;
  state.armed = 0;
  WriteAll(state.fd, state.leave, state.leave_length);
  ::tcsetattr(state.fd, TCSADRAIN, &state.saved);
}

void OnExitSignal(int signal) {
  RestoreNow();
  ::_exit(128 + signal);
}

void OnResize(int) {
  const int saved_errno = errno;
  state.resized = 1;
  const char byte = 'w';
  [[maybe_unused]] ssize_t ignored = ::write(state.wake[1], &byte, 1);
  errno = saved_errno;
}

void OnTerminate() {
  RestoreNow();
  if (state.previous_terminate) state.previous_terminate();
  std::abort();
}

termios RawMode(termios mode) {
  mode.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | INPCK);
  mode.c_lflag &= ~(ICANON | ECHO | IEXTEN);
  mode.c_lflag |= ISIG;  // Ctrl+C stops the program as Ctrl+Break did, through the handler
  // No suspend and no core dump from the keyboard: both would leave the terminal raw.
  mode.c_cc[VSUSP] = _POSIX_VDISABLE;
  mode.c_cc[VQUIT] = _POSIX_VDISABLE;
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  return mode;
}

void InstallHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnExitSignal;
  for (int i = 0; i < 3; ++i) ::sigaction(kExitSignals[i], &action, &state.previous[i]);
  action.sa_handler = OnResize;
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &action, &state.previous_winch);
  state.previous_terminate = std::set_terminate(OnTerminate);
  if (!state.atexit_registered) {
    std::atexit(RestoreNow);
    state.atexit_registered = true;
  }
}

void RemoveHandlers() {
  for (int i = 0; i < 3; ++i) ::sigaction(kExitSignals[i], &state.previous[i], nullptr);
  ::sigaction(SIGWINCH, &state.previous_winch, nullptr);
  std::set_terminate(state.previous_terminate);
}

}  // namespace

void RestoreTerminalNow() { RestoreNow(); }

TerminalSession::TerminalSession(std::string enter, std::string leave) {
  if (state.fd >= 0) throw std::runtime_error("the terminal is already in use");
  if (leave.size() > sizeof state.leave) throw std::runtime_error("terminal reset too long");
  fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error("no terminal: " + std::string(std::strerror(errno)));
  if (::tcgetattr(fd_, &state.saved) != 0 || ::pipe2(state.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    ::close(fd_);
    throw std::runtime_error("cannot set up the terminal");
  }
  state.fd = fd_;
  std::memcpy(state.leave, leave.data(), leave.size());
  state.leave_length = leave.size();
  state.resized = 0;
  InstallHandlers();
  const termios raw = RawMode(state.saved);
  ::tcsetattr(fd_, TCSADRAIN, &raw);
  state.armed = 1;
  Write(enter);
}

TerminalSession::~TerminalSession() {
  RestoreNow();
  RemoveHandlers();
  ::close(state.wake[0]);
  ::close(state.wake[1]);
  state.wake[0] = state.wake[1] = -1;
  ::close(fd_);
  state.fd = -1;
}

void TerminalSession::Write(std::string_view bytes) { WriteAll(fd_, bytes.data(), bytes.size()); }

std::string TerminalSession::ReadAvailable() {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

void TerminalSession::WaitForInput(int timeout_ms) {
  pollfd fds[2] = {{fd_, POLLIN, 0}, {state.wake[0], POLLIN, 0}};
  if (::poll(fds, 2, timeout_ms) <= 0) return;
  // A terminal that has gone away ends the program as its hang-up would.
  // To the process, not this thread: the thread that takes the exit signals may be another.
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) ::kill(::getpid(), SIGHUP);
  if (fds[1].revents & POLLIN) {
    char drain[64];
    while (::read(state.wake[0], drain, sizeof drain) > 0) {
    }
  }
}

bool TerminalSession::TakeResize() {
  if (!state.resized) return false;
  state.resized = 0;
  return true;
}

void TerminalSession::Size(int& rows, int& columns) const {
  winsize size{};
  if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
  } else {
    rows = 25;
    columns = 80;
  }
}

}  // namespace platform::terminal
