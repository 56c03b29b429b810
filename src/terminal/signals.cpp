#include "terminal/signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace letter::signals {

volatile std::sig_atomic_t stop = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t continued = 0;

namespace {

int wake_pipe[2] = {-1, -1};

struct SuspendState {
  int tty = -1;
  const termios* original = nullptr;
  const termios* raw = nullptr;
  const char* restore = nullptr;
  int length = 0;
};
SuspendState suspend;

void Wake() {
  if (wake_pipe[1] >= 0) {
    char byte = 0;
    [[maybe_unused]] ssize_t ignored = write(wake_pipe[1], &byte, 1);
  }
}

void OnStop(int signal) {
  int saved = errno;
  // A Ctrl-C never hides a request to terminate that came first.
  if (stop == 0 || signal != SIGINT) stop = signal;
  Wake();
  errno = saved;
}

void OnResize(int) {
  int saved = errno;
  resized = 1;
  Wake();
  errno = saved;
}

void OnContinue(int) {
  int saved = errno;
  continued = 1;
  Wake();
  errno = saved;
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

void OnTerminalStop(int) {
  int saved = errno;
  if (suspend.tty >= 0) {
    tcsetattr(suspend.tty, TCSADRAIN, suspend.original);
    [[maybe_unused]] ssize_t ignored = write(suspend.tty, suspend.restore, static_cast<size_t>(suspend.length));
  }
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  // Stopped until SIGCONT; then the program's own modes come back.
  Handle(SIGTSTP, OnTerminalStop);
  if (suspend.tty >= 0) tcsetattr(suspend.tty, TCSADRAIN, suspend.raw);
  continued = 1;
  Wake();
  errno = saved;
}

}  // namespace

void Install() {
  if (wake_pipe[0] < 0 && pipe(wake_pipe) == 0) {
    for (int fd : wake_pipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  stop = 0;
  resized = 0;
  continued = 0;
  Handle(SIGINT, OnStop);
  Handle(SIGTERM, OnStop);
  Handle(SIGHUP, OnStop);
  Handle(SIGWINCH, OnResize);
  Handle(SIGCONT, OnContinue);
  Handle(SIGTSTP, OnTerminalStop);
  signal(SIGPIPE, SIG_IGN);
}

int WakeFd() { return wake_pipe[0]; }

void Drain() {
  char bytes[64];
  while (read(wake_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

void OnSuspend(int tty, const termios* original, const termios* raw, const char* restore, int length) {
  sigset_t set, old;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_BLOCK, &set, &old);
  suspend = SuspendState{original ? tty : -1, original, raw, restore, length};
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace letter::signals
