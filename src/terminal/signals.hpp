// The signals the program listens to, and the flags their handlers leave.
//
// Handlers only set flags, write a byte to a pipe that wakes the key wait,
// and (for a suspend or a signal that ends the process) put the terminal back
// with async-signal-safe calls.
#pragma once

#include <termios.h>

#include <csignal>

namespace letter::signals {

// 0, or the signal that asks the program to end: SIGINT for Ctrl-Break,
// SIGTERM or SIGHUP. The console watches it at every write and key read.
extern volatile std::sig_atomic_t stop;
// Set when the terminal's size changed or the program came back from a stop.
extern volatile std::sig_atomic_t resized;
extern volatile std::sig_atomic_t continued;

// Installs the handlers. Headless, only the requests to stop are caught and a
// closed pipe is a failed write, reported as such; `in_terminal` adds the
// handlers that put the terminal back or draw it again, SIGPIPE among the
// signals that end the process.
void Install(bool in_terminal);
// Readable whenever a handler ran.
int WakeFd();
// The signal's own default action, now, with the signal let through: the
// process ends as the signal ends it, for a parent to see.
void RaiseByDefault(int signal);
// Drains the wake pipe.
void Drain();
// Ctrl-C read as a key, while no key is being read: Ctrl-Break, as SIGINT
// asks for it, unless a signal asked for an end first.
void AskForBreak();
// While `on`, a signal of the program's own interrupts every wait a few
// times a second (a read of drive A that sleeps), so that the waiting code
// can look at the keyboard; only in a terminal, where Ctrl-C sends none.
void WakeReads(bool on);

// How the terminal is put back when the process is stopped from outside
// (SIGTSTP) or ended by a signal the program does not handle itself: the
// terminal on `tty` gets `original` back and `restore` written to it (the
// write must not block: `tty` should be non-blocking); after a stop, `raw`
// is set again. Call with null to stop doing so.
void RestoreOnSignal(int tty, const termios* original, const termios* raw, const char* restore, int length);

}  // namespace letter::signals
