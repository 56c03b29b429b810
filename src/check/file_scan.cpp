#include "check/file_scan.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include "console/cp437.hpp"
#include "console/utf8.hpp"
#include "console/data_file.hpp"
#include "console/screen.hpp"
#include "console/text_scan.hpp"

namespace letter::check {
namespace {

// How many of the bytes, from the first, are ASCII, eight at a time.
size_t AsciiPrefix(const uint8_t* bytes, size_t count) {
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    if ((word & kHighBits) != 0) break;
  }
  while (i < count && bytes[i] < 0x80) ++i;
  return i;
}

// Takes the bytes before the Ctrl-Z, a stretch at a time.
//
// Each line an editor shows (ended by CR LF, a carriage return or a line
// feed alone) is measured by writing it to a screen of its own from the left
// edge, so that its width is what the letter's screen makes of it: where
// glyphs wrap, where a backspace stops. That is how the line shows once
// every line ends in CR LF; a line feed alone is its own finding.
class Scanner {
 public:
  explicit Scanner(FileFacts* facts) : facts_(*facts), scan_(text_scan::Active()) {}

  void Text(const uint8_t* bytes, size_t count) {
    facts_.text_bytes += count;
    size_t at = 0;
    while (at < count) {
      const size_t glyphs = scan_.find_act(bytes + at, count - at);
      if (glyphs > 0) {
        Glyphs(bytes + at, glyphs);
        at += glyphs;
        after_carriage_return_ = false;
        continue;
      }
      Acting(bytes[at++]);
    }
  }

  // The Ctrl-Z or the physical end: a last line without a line end counts.
  void End() {
    if (in_line_) EndLine();
    if (pending_ > 0) facts_.utf8_valid = false;
  }

  uint64_t line() const { return line_; }

 private:
  // Rows the measuring screen's cursor has moved down since it was made.
  uint64_t Rows() const { return screen_.Scrolls() + static_cast<uint64_t>(screen_.CursorRow()); }

  void Glyphs(const uint8_t* bytes, size_t count) {
    Utf8Run(bytes, count);
    screen_.PutLines(bytes, count);
    // Glyphs only move the cursor on, so the widest point is where they end.
    const uint64_t columns =
        (Rows() - line_top_) * Screen::kColumns + static_cast<uint64_t>(screen_.CursorColumn());
    widest_here_ = std::max(widest_here_, columns);
    in_line_ = true;
  }

  void Acting(uint8_t byte) {
    Utf8(byte);
    if (byte == '\n' && after_carriage_return_) {
      after_carriage_return_ = false;
      return;  // the second half of CR LF: the line has ended already
    }
    after_carriage_return_ = byte == '\r';
    switch (byte) {
      case '\r':
        ++facts_.carriage_returns;
        EndLine();
        return;
      case '\n':
        if (facts_.bare_line_feeds++ == 0) facts_.first_bare_line_feed_line = line_;
        EndLine();
        return;
      default:  // a backspace or a bell, by the screen's rules
        screen_.Put(byte);
        in_line_ = true;
        return;
    }
  }

  void EndLine() {
    ++facts_.lines;
    if (widest_here_ >= static_cast<uint64_t>(Screen::kColumns)) {
      if (facts_.wide_lines.size() < FileFacts::kWideLinesKept) facts_.wide_lines.push_back({line_, widest_here_});
      ++facts_.wide_count;
      facts_.widest = std::max(facts_.widest, widest_here_);
    }
    ++line_;
    screen_.Put('\r');
    line_top_ = Rows();
    widest_here_ = 0;
    in_line_ = false;
  }

  void Utf8Run(const uint8_t* bytes, size_t count) {
    for (size_t at = 0; at < count;) {
      if (pending_ == 0) {
        at += AsciiPrefix(bytes + at, count - at);
        if (at == count) return;
      }
      Utf8(bytes[at++]);
    }
  }

  void Utf8(uint8_t byte) {
    if (pending_ > 0) {
      if (!IsUtf8Continuation(byte)) {
        facts_.utf8_valid = false;
        pending_ = 0;
      } else {
        code_point_ = (code_point_ << 6) | (byte & 0x3F);
        character_ += static_cast<char>(byte);
        if (--pending_ == 0) Character();
        return;
      }
    }
    if (byte < 0x80) return;
    character_.assign(1, static_cast<char>(byte));
    if (const std::optional<Utf8Lead> lead = Utf8LeadOf(byte)) {
      pending_ = lead->continuation_bytes;
      code_point_ = lead->bits;
    } else {
      facts_.utf8_valid = false;
    }
  }

  void Character() {
    if (facts_.utf8_characters++ == 0) facts_.first_utf8 = character_;
    if (UnicodeToCp437(code_point_) < 0) ++facts_.outside_cp437;
  }

  FileFacts& facts_;
  const text_scan::Kernels& scan_;
  Screen screen_;            // where the line being read is measured
  uint64_t line_top_ = 0;    // Rows() where it began
  uint64_t line_ = 1;
  uint64_t widest_here_ = 0;
  bool in_line_ = false;
  bool after_carriage_return_ = false;
  int pending_ = 0;  // continuation bytes still due
  char32_t code_point_ = 0;
  std::string character_;
};

}  // namespace

FileFacts ScanFile(Drive& drive, std::string_view name) {
  FileFacts facts;
  std::unique_ptr<DriveFile> file;
  if ((facts.error = drive.Open(name, &file)) != 0) return facts;
  Scanner scanner(&facts);
  std::vector<uint8_t> buffer(128 * 1024);
  for (;;) {
    size_t count = 0;
    if ((facts.error = file->Read(buffer.data(), buffer.size(), &count)) != 0) return facts;
    if (count == 0) break;
    const uint8_t* bytes = buffer.data();
    if (!facts.ctrl_z) {
      const auto* ctrl_z = static_cast<const uint8_t*>(std::memchr(bytes, kCtrlZ, count));
      const size_t text = ctrl_z == nullptr ? count : static_cast<size_t>(ctrl_z - bytes);
      scanner.Text(bytes, text);
      if (ctrl_z == nullptr) continue;
      facts.ctrl_z = true;
      facts.ctrl_z_line = scanner.line();
      scanner.End();
      bytes += text + 1;
      count -= text + 1;
    }
    facts.bytes_after_ctrl_z += count;
    for (size_t i = 0; i < count && !facts.text_after_ctrl_z; ++i) facts.text_after_ctrl_z = bytes[i] != kCtrlZ;
  }
  if (!facts.ctrl_z) scanner.End();
  return facts;
}

}  // namespace letter::check
