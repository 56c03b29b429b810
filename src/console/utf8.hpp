// What the bytes of UTF-8 say about the characters they make up.
#pragma once

#include <cstdint>
#include <optional>

namespace letter {

// A byte that begins a character of two to four bytes: how many bytes follow
// it, and the bits of the character it holds.
struct Utf8Lead {
  int continuation_bytes;
  char32_t bits;
};

// The lead of a character of more than one byte, or nothing: below 0x80 a
// byte is a character of its own, and 0x80 to 0xC1 and 0xF5 up never lead
// (continuations, overlong two-byte forms, beyond U+10FFFF).
constexpr std::optional<Utf8Lead> Utf8LeadOf(uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return Utf8Lead{1, char32_t{byte} & 0x1F};
  if (byte >= 0xE0 && byte <= 0xEF) return Utf8Lead{2, char32_t{byte} & 0x0F};
  if (byte >= 0xF0 && byte <= 0xF4) return Utf8Lead{3, char32_t{byte} & 0x07};
  return std::nullopt;
}

// A byte that goes on a character begun before it.
constexpr bool IsUtf8Continuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace letter
