// The signals the program listens to, and the flags their handlers leave.
//
// Handlers only set flags, write a byte to a pipe that wakes the key wait,
// and (for a suspend) put the terminal back with async-signal-safe calls.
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

// Installs the handlers. Readable whenever a handler ran.
void Install();
int WakeFd();
// Drains the wake pipe.
void Drain();

// While the program is suspended from outside (SIGTSTP) the terminal gets its
// own modes back and `restore` is written to it; on return the raw modes are
// set again. Call with null to stop doing so.
void OnSuspend(int tty, const termios* original, const termios* raw, const char* restore, int length);

}  // namespace letter::signals
