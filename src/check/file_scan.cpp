#include "check/file_scan.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "console/cp437.hpp"
#include "console/utf8.hpp"
#include "console/data_file.hpp"

namespace letter::check {
namespace {

// Feeds the bytes before the Ctrl-Z through, one at a time.
class Scanner {
 public:
  explicit Scanner(FileFacts* facts) : facts_(*facts) {}

  void Text(uint8_t byte) {
    ++facts_.text_bytes;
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
      case '\b':
        column_ = std::max(column_ - 1, 0);
        return;
      case '\a':
        return;
      default:
        // Each byte is one glyph on the screen, whatever it meant to the
        // program that wrote it.
        widest_here_ = std::max(widest_here_, ++column_);
        in_line_ = true;
        return;
    }
  }

  // The Ctrl-Z or the physical end: a last line without a line end counts.
  void End() {
    if (in_line_) EndLine();
    if (pending_ > 0) facts_.utf8_valid = false;
  }

  uint64_t line() const { return line_; }

 private:
  void EndLine() {
    ++facts_.lines;
    if (widest_here_ >= 80) {
      if (facts_.wide_lines.size() < FileFacts::kWideLinesKept) facts_.wide_lines.push_back({line_, widest_here_});
      ++facts_.wide_count;
      facts_.widest = std::max(facts_.widest, widest_here_);
    }
    ++line_;
    column_ = 0;
    widest_here_ = 0;
    in_line_ = false;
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
  uint64_t line_ = 1;
  int column_ = 0;
  int widest_here_ = 0;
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
  std::array<uint8_t, 32 * 1024> buffer;
  for (;;) {
    size_t count = 0;
    if ((facts.error = file->Read(buffer.data(), buffer.size(), &count)) != 0) return facts;
    if (count == 0) break;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t byte = buffer[i];
      if (facts.ctrl_z) {
        ++facts.bytes_after_ctrl_z;
        facts.text_after_ctrl_z |= byte != kCtrlZ;
      } else if (byte == kCtrlZ) {
        facts.ctrl_z = true;
        facts.ctrl_z_line = scanner.line();
        scanner.End();
      } else {
        scanner.Text(byte);
      }
    }
  }
  if (!facts.ctrl_z) scanner.End();
  return facts;
}

}  // namespace letter::check
