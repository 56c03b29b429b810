// The bytes of one data file as an editor would show them: lines, widths,
// line ends, the Ctrl-Z and the character set, read in one pass of fixed
// memory however long the file is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/drive.hpp"

namespace letter::check {

struct FileFacts {
  int error = 0;  // a DOS error number from the open or a read; 0 when it read to the end

  // Up to the first Ctrl-Z, which is all the letter ever reads.
  uint64_t text_bytes = 0;
  uint64_t lines = 0;  // ended by CR LF, a carriage return or a line feed alone

  struct WideLine {
    uint64_t line;  // from 1
    uint64_t columns;
  };
  static constexpr size_t kWideLinesKept = 5;
  // Lines as wide as the screen or wider, measured by the screen's own rules
  // from its left edge: the first few, how many, and the widest.
  std::vector<WideLine> wide_lines;
  uint64_t wide_count = 0;
  uint64_t widest = 0;

  uint64_t carriage_returns = 0;
  uint64_t bare_line_feeds = 0;  // not right after a carriage return
  uint64_t first_bare_line_feed_line = 0;

  // Characters of more than one byte that decode as UTF-8, and whether every
  // byte above 127 belongs to one.
  uint64_t utf8_characters = 0;
  bool utf8_valid = true;
  std::string first_utf8;          // the bytes of the first one
  uint64_t outside_cp437 = 0;      // of those, the ones code page 437 has no glyph for

  bool ctrl_z = false;
  uint64_t ctrl_z_line = 0;
  uint64_t bytes_after_ctrl_z = 0;
  bool text_after_ctrl_z = false;  // something there other than more Ctrl-Zs

  bool LooksLikeUtf8() const { return utf8_characters > 0 && utf8_valid; }
  bool UnixLineEnds() const { return bare_line_feeds > 0 && carriage_returns == 0; }
};

// Reads the file `name` (an 8.3 name) of `drive` to its physical end.
FileFacts ScanFile(Drive& drive, std::string_view name);

}  // namespace letter::check
