// Turns the bytes a terminal sends into the keys the console reads.
//
// Enter arrives as CR, LF or the pair; Backspace as 127 or 8; Ctrl-C is
// Ctrl-Break. Escape sequences (arrows, function keys, Alt and a key, replies
// of the terminal) are swallowed whole. A lone Esc is only known to be one
// when nothing follows it in time, which the caller judges and reports with
// Flush().
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "console/keys.hpp"

namespace letter {

class KeyDecoder {
 public:
  // With `utf8` the bytes are UTF-8; without, each byte is one character.
  explicit KeyDecoder(bool utf8) : utf8_(utf8) {}

  void Feed(const uint8_t* bytes, size_t count);
  // True while a sequence has begun and wants more bytes.
  bool Pending() const { return state_ != State::kGround; }
  // No more bytes came: a lone Esc is a key, any other broken sequence is dropped.
  void Flush();
  bool Next(Key* key);
  // True when Next has a key to hand out.
  bool Ready() const { return !keys_.empty(); }

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kString, kStringEscape, kUtf8 };

  void Ground(uint8_t byte);
  void BeginUtf8(int continuation_bytes, char32_t lead_bits);
  void Character(char32_t code_point);

  bool utf8_;
  State state_ = State::kGround;
  bool after_cr_ = false;
  bool csi_started_ = false;
  bool ignore_character_ = false;  // an Alt-modified character being skipped
  int utf8_needed_ = 0;
  char32_t code_point_ = 0;
  std::deque<Key> keys_;
};

}  // namespace letter
