#include "terminal/signals.hpp"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace letter::signals {

volatile std::sig_atomic_t stop = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t continued = 0;

namespace {

int wake_pipe[2] = {-1, -1};

// Often enough that a Ctrl-C acts at once, seldom enough to cost nothing.
constexpr long kReadWakeNanoseconds = 100'000'000;
timer_t read_waker;
bool have_read_waker = false;

struct RestoreState {
  int tty = -1;
  const termios* original = nullptr;
  const termios* raw = nullptr;
  const char* restore = nullptr;
  int length = 0;
};
RestoreState restore_state;

// Signals whose default ends the process and that the letter does not act on
// itself: each puts the terminal back first, then ends the process as it
// would have.
constexpr int kEnding[] = {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGABRT, SIGXCPU, SIGXFSZ,
                           SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR, SIGSYS};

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

// What a call that is waiting does when the signal comes: it goes on
// waiting, or gives way (fails with EINTR) so that its caller can look at
// what the signal asked for. A read of a data file that never returns must
// still give way to a request to end.
enum class Waits { kGoOn, kGiveWay };

void Handle(int signal, void (*handler)(int), Waits waits = Waits::kGoOn) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = waits == Waits::kGoOn ? SA_RESTART : 0;
  sigaction(signal, &action, nullptr);
}

void PutTerminalBack() {
  if (restore_state.tty < 0) return;
  tcsetattr(restore_state.tty, TCSANOW, restore_state.original);
  [[maybe_unused]] ssize_t ignored =
      write(restore_state.tty, restore_state.restore, static_cast<size_t>(restore_state.length));
}


void OnEnding(int signal) {
  PutTerminalBack();
  RaiseByDefault(signal);
  // A signal that did not end the process (the parent may ignore its
  // effect, as for SIGTRAP without a debugger) leaves the letter running.
  Handle(signal, OnEnding);
  if (restore_state.tty >= 0) tcsetattr(restore_state.tty, TCSANOW, restore_state.raw);
}

void OnReadWake(int) {
  // Only to interrupt the wait; the waiting code looks for itself.
}

void OnTerminalStop(int) {
  int saved = errno;
  PutTerminalBack();
  RaiseByDefault(SIGTSTP);
  // Stopped until SIGCONT; then the program's own modes come back.
  Handle(SIGTSTP, OnTerminalStop);
  if (restore_state.tty >= 0) tcsetattr(restore_state.tty, TCSANOW, restore_state.raw);
  continued = 1;
  Wake();
  errno = saved;
}

}  // namespace

void Install(bool in_terminal) {
  if (wake_pipe[0] < 0) {
    int fds[2];
    if (pipe(fds) == 0) {
      // Above the standard three, even when one of them was closed at start:
      // a pipe on descriptor 0 would be read as the keyboard.
      for (int i = 0; i < 2; ++i) {
        wake_pipe[i] = fcntl(fds[i], F_DUPFD_CLOEXEC, 3);
        close(fds[i]);
        fcntl(wake_pipe[i], F_SETFL, fcntl(wake_pipe[i], F_GETFL) | O_NONBLOCK);
      }
    }
  }
  stop = 0;
  resized = 0;
  continued = 0;
  Handle(SIGINT, OnStop, Waits::kGiveWay);
  Handle(SIGTERM, OnStop, Waits::kGiveWay);
  Handle(SIGHUP, OnStop, Waits::kGiveWay);
  if (in_terminal) {
    // The rest only put the terminal back or draw it again; headless, their
    // defaults do the same, without two calls each at start.
    Handle(SIGWINCH, OnResize);
    Handle(SIGCONT, OnContinue);
    Handle(SIGTSTP, OnTerminalStop);
    for (int signal : kEnding) {
      // One the parent has set to be ignored stays ignored.
      struct sigaction old = {};
      if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
      Handle(signal, OnEnding);
    }
    Handle(SIGPIPE, OnEnding);
    if (!have_read_waker) {
      Handle(SIGRTMIN, OnReadWake, Waits::kGiveWay);
      sigevent event = {};
      event.sigev_notify = SIGEV_SIGNAL;
      event.sigev_signo = SIGRTMIN;
      have_read_waker = timer_create(CLOCK_MONOTONIC, &event, &read_waker) == 0;
    }
  } else {
    signal(SIGPIPE, SIG_IGN);
  }
}

int WakeFd() { return wake_pipe[0]; }

void RaiseByDefault(int signal) {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
}


void Drain() {
  char bytes[64];
  while (wake_pipe[0] >= 0 && read(wake_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

void AskForBreak() {
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  if (stop == 0) stop = SIGINT;
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void WakeReads(bool on) {
  if (!have_read_waker) return;
  const int saved = errno;
  itimerspec every = {};
  if (on) every.it_value.tv_nsec = every.it_interval.tv_nsec = kReadWakeNanoseconds;
  timer_settime(read_waker, 0, &every, nullptr);
  errno = saved;
}

void RestoreOnSignal(int tty, const termios* original, const termios* raw, const char* restore, int length) {
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  restore_state = RestoreState{original ? tty : -1, original, raw, restore, length};
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace letter::signals
