// One DOS text file on drive A, read a character at a time.
//
// A carriage return ends a line, with one line feed right after it; a Ctrl-Z
// or the physical end ends the file. The file is read through a fixed buffer,
// so a file of any size is shown in the same memory.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "console/drive.hpp"
#include "console/stops.hpp"

namespace letter {

inline constexpr uint8_t kCtrlZ = 26;

class DosTextFile {
 public:
  explicit DosTextFile(Drive& drive) : drive_(drive) {}

  // Releases the file held, if any, then opens `name` ("a:\NAME.EXT").
  void Open(std::string_view name, Place at);
  bool IsOpen() const { return file_ != nullptr; }
  // Requires an open file: closing a closed one is error 103.
  void Close(Place at);

  bool AtEndOfFile(Place at) { return Peek(at) < 0; }
  bool AtEndOfLine(Place at) {
    int next = Peek(at);
    return next < 0 || next == '\r';
  }
  // The next character; at the end Ctrl-Z, without moving.
  uint8_t ReadChar(Place at) {
    int next = Peek(at);
    if (next < 0) return kCtrlZ;
    ++position_;
    return static_cast<uint8_t>(next);
  }
  // Past the next carriage return and one line feed right after it.
  void SkipLine(Place at);

 private:
  static constexpr size_t kBufferSize = 32 * 1024;

  // The next byte, or -1 at the end of the file (a Ctrl-Z counts as the end).
  int Peek(Place at) {
    if (position_ == filled_ && !Fill(at)) return -1;
    uint8_t next = buffer_[position_];
    return next == kCtrlZ ? -1 : next;
  }
  bool Fill(Place at);

  Drive& drive_;
  std::unique_ptr<DriveFile> file_;
  std::array<uint8_t, kBufferSize> buffer_{};
  size_t position_ = 0;
  size_t filled_ = 0;
};

}  // namespace letter
