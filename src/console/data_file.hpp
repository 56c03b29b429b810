// One DOS text file on drive A, read a character at a time.
//
// A carriage return ends a line, with one line feed right after it; a Ctrl-Z
// or the physical end ends the file. The file is read through a fixed buffer,
// so a file of any size is shown in the same memory.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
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
  void SkipLine(Place at) {
    if (position_ + 1 < filled_ && buffer_[position_] == '\r') {
      position_ += buffer_[position_ + 1] == '\n' ? 2 : 1;
      return;
    }
    SkipLineAcrossFills(at);
  }
  // What ReadChar would hand out, one call after another, until AtEndOfLine:
  // the bytes up to the next carriage return, the end of the file or the end
  // of the buffer, whichever comes first. Empty only at the end of a line.
  // The bytes stay valid until the next call on this file.
  std::span<const uint8_t> ReadRun(Place at) {
    if (AtEndOfLine(at)) return {};
    const uint8_t* start = buffer_.data() + position_;
    size_t left = filled_ - position_;
    const void* line_end = std::memchr(start, '\r', left);
    size_t length = line_end != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(line_end) - start) : left;
    position_ += length;
    return {start, length};
  }
  // The bytes read ahead and not yet handed out, for a caller that takes
  // many lines at once; empty only at the end of the file. Skip(count) then
  // moves past as many as it took.
  std::span<const uint8_t> Ahead(Place at) {
    if (position_ == filled_ && !Fill(at)) return {};
    return {buffer_.data() + position_, filled_ - position_};
  }
  void Skip(size_t count) { position_ += count; }

  // How much is read at a time; a file of any size is shown in this memory.
  static constexpr size_t kBufferSize = 128 * 1024;

 private:
  // The next byte, or -1 at the end of the file. The buffer never holds a
  // Ctrl-Z: Fill stops before one and reads no further.
  int Peek(Place at) {
    if (position_ == filled_ && !Fill(at)) return -1;
    return buffer_[position_];
  }
  bool Fill(Place at);
  void SkipLineAcrossFills(Place at);

  Drive& drive_;
  std::unique_ptr<DriveFile> file_;
  std::string name_;  // as the letter names it, without the drive
  // Left unset: only what a read put there is ever looked at, and a short
  // file touches no more of it than it fills.
  std::array<uint8_t, kBufferSize> buffer_;
  size_t position_ = 0;
  size_t filled_ = 0;
  bool ended_ = false;  // a Ctrl-Z was met: nothing after it is read
};

}  // namespace letter
