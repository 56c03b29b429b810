// One DOS text file on drive A, read a character at a time.
//
// A carriage return ends a line, with one line feed right after it; a Ctrl-Z
// or the physical end ends the file. The file is read through a fixed buffer,
// so a file of any size is shown in the same memory; each buffer is looked
// at once, for its line ends and its Ctrl-Z together, as it is handed out.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/drive.hpp"
#include "console/stops.hpp"
#include "console/text_scan.hpp"

namespace letter {

inline constexpr uint8_t kCtrlZ = 26;

// "a:\NAME.DAT" -> "NAME.DAT": the name in the root of drive A, or nothing
// for what is not a plain name there, a path DOS would not find.
std::optional<std::string_view> RootName(std::string_view name);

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

  // The next lines, as many as `limit` or as the buffer holds, for a caller
  // that copies them whole: what ReadChar would hand out, line ends
  // included, up to the `limit`th line end. Empty only at the end of the
  // file. The bytes stay valid until the next call on this file.
  struct Lines {
    std::span<const uint8_t> bytes;
    // The last line goes on past them: it has no line end there, and ends
    // with the file or goes on in the next lines.
    bool open;
    // The last byte that is not part of a line end, if any is.
    std::optional<uint8_t> last_character;
    // Their carriage returns (`ends`, each with its line feed), and what the
    // screen may be told of them (see text_scan::Shape).
    text_scan::Shape shape;
  };
  Lines NextLines(size_t limit, Place at);
  static constexpr size_t kAllLines = static_cast<size_t>(-1);

  // How much is read at a time; a file of any size is shown in this memory.
  static constexpr size_t kBufferSize = 128 * 1024;

 private:
  // The next byte, or -1 at the end of the file, which a Ctrl-Z also is.
  int Peek(Place at) {
    if (position_ == filled_ && !Fill(at)) return -1;
    if (buffer_[position_] == kCtrlZ) [[unlikely]] return EndAtCtrlZ();
    return buffer_[position_];
  }
  int EndAtCtrlZ() {
    filled_ = position_;
    ended_ = true;
    return -1;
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
  // Lines handed out ended in a carriage return that ended the buffer too:
  // a line feed that comes first in the next read belongs to it.
  bool feed_pending_ = false;
};

}  // namespace letter
