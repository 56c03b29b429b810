#include "console/outside_text.hpp"

#include <cstdint>
#include <cstdio>

#include "console/cp437.hpp"
#include "console/utf8.hpp"

namespace letter {
namespace {

void AppendEscape(std::string& out, uint8_t byte) {
  char escape[5];
  std::snprintf(escape, sizeof escape, "\\x%02X", byte);
  out += escape;
}

// The length of the valid UTF-8 sequence at `text[at]` (a lead byte, its
// continuation bytes, no overlong form, no surrogate, at most U+10FFFF), or 0.
size_t Utf8SequenceAt(std::string_view text, size_t at, char32_t* code_point) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  if (byte(at) < 0x80) {
    *code_point = byte(at);
    return 1;
  }
  const std::optional<Utf8Lead> lead = Utf8LeadOf(byte(at));
  if (!lead) return 0;
  const size_t length = static_cast<size_t>(lead->continuation_bytes) + 1;
  char32_t value = lead->bits;
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if (!IsUtf8Continuation(byte(at + i))) return 0;
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code_point = value;
  return length;
}

bool IsControl(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

}  // namespace

bool IsPrintableText(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    char32_t code_point = 0;
    const size_t length = Utf8SequenceAt(bytes, at, &code_point);
    if (length == 0 || IsControl(code_point)) return false;
    at += length;
  }
  return true;
}

std::string OutsideText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    char32_t code_point = 0;
    const size_t length = Utf8SequenceAt(bytes, at, &code_point);
    if (length == 0 || IsControl(code_point)) {
      // A C1 control is escaped as its code point's byte, the way an 8-bit
      // terminal would have taken it.
      AppendEscape(out, length == 0 ? static_cast<uint8_t>(bytes[at]) : static_cast<uint8_t>(code_point));
      at += length == 0 ? 1 : length;
      continue;
    }
    if (code_point == '\\') out += '\\';
    out.append(bytes.substr(at, length));
    at += length;
  }
  return out;
}

std::string Quoted(std::string_view bytes) { return "'" + OutsideText(bytes) + "'"; }

std::string OutsideCp437Text(std::string_view cp437) {
  std::string utf8;
  for (char c : cp437) {
    const auto byte = static_cast<uint8_t>(c);
    // Below 32 the PC showed control glyphs, but a typed line holds none;
    // should one come, it is escaped rather than drawn.
    if (byte < 0x20 || byte == 0x7F) {
      utf8 += c;
    } else {
      utf8 += Cp437ToUtf8(byte);
    }
  }
  return OutsideText(utf8);
}

std::string ShellWord(std::string_view path) {
  std::string word(path);
  if (word.starts_with('-')) word = "./" + word;
  if (!word.empty() &&
      word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._/+-,:@%=") ==
          std::string::npos) {
    return word;
  }
  if (IsPrintableText(word) && word.find('\\') == std::string::npos) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }
  // $'...' reads \xNN, \\ and \' back as the bytes they stand for.
  std::string quoted = "$'";
  for (size_t at = 0; at < word.size();) {
    char32_t code_point = 0;
    const size_t length = Utf8SequenceAt(word, at, &code_point);
    if (length == 0 || IsControl(code_point)) {
      for (size_t i = 0; i < (length == 0 ? 1 : length); ++i) AppendEscape(quoted, static_cast<uint8_t>(word[at + i]));
      at += length == 0 ? 1 : length;
      continue;
    }
    if (code_point == '\\' || code_point == '\'') quoted += '\\';
    quoted.append(word, at, length);
    at += length;
  }
  return quoted + "'";
}

}  // namespace letter
