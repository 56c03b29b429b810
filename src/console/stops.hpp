// The ways the program can end other than by the reader's 99.
//
// Each is thrown where it is noticed and caught only by the entry point, which
// writes what must be written and chooses the exit code.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace letter {

// Where a failing statement stands, shown in the report as "SSSS:OOOO".
//
// It is taken from the calling statement's file name and line, so the value is
// the same in every build of the program and differs between statements.
struct Place {
  uint16_t segment = 0;
  uint16_t offset = 0;

  static constexpr Place Here(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    const char* base = file;
    for (const char* p = file; *p != '\0'; ++p) {
      if (*p == '/' || *p == '\\') base = p + 1;
    }
    uint32_t hash = 2166136261u;  // FNV-1a over the file's own name
    for (const char* p = base; *p != '\0'; ++p) {
      hash = (hash ^ static_cast<uint8_t>(*p)) * 16777619u;
    }
    return Place{static_cast<uint16_t>(hash ^ (hash >> 16)), static_cast<uint16_t>(line)};
  }

  std::string ToString() const;
};

// A failed console or file operation: the run-time error stop.
class RunError : public std::exception {
 public:
  // `subject` is what failed, for the host to name: the data file's name,
  // or the token typed where a number was wanted.
  RunError(int code, Place place, std::string subject = {})
      : code_(code), place_(place), subject_(std::move(subject)) {}
  int code() const { return code_; }
  Place place() const { return place_; }
  const std::string& subject() const { return subject_; }
  const char* what() const noexcept override { return "run-time error"; }

  // "Runtime error 002 at 1A2B:0042."
  std::string Report() const;

 private:
  int code_;
  Place place_;
  std::string subject_;
};

// Ctrl-Break: "^C" has been written; the program ends with exit code 255.
class BreakStop : public std::exception {
 public:
  const char* what() const noexcept override { return "break"; }
};

// A signal from outside, or the terminal gone: the program ends as the signal
// would end it, once the terminal is put back.
class SignalStop : public std::exception {
 public:
  explicit SignalStop(int signal) : signal_(signal) {}
  int signal() const { return signal_; }
  const char* what() const noexcept override { return "signal"; }

 private:
  int signal_;
};

inline constexpr int kBreakExitCode = 255;
// A typed choice that is not a whole number.
inline constexpr int kNotANumber = 106;

}  // namespace letter
