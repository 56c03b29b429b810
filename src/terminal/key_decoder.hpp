// Turns the bytes a terminal sends into the keys the console reads.
//
// Backspace arrives as 127 or 8; Ctrl-C is Ctrl-Break. Escape sequences
// (arrows and function keys with their modifiers, Alt and a key, mouse
// reports, focus reports, replies of the terminal) are swallowed whole, so
// none of their bytes reach the line. Text pasted between the bracketed
// paste markers is typed: its line ends are Enter, its other control bytes
// are dropped, and each of its lines is cut at the line input's length.
//
// A terminal sends Enter as CR, and a lone LF is Ctrl-J, a control key. A
// lone Esc is only known to be one when nothing follows it in time, which the
// caller judges and reports with Flush(). Headless input (a script) has LF
// line ends and no timing: there an Esc is a key unless a sequence follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "console/keys.hpp"

namespace letter {

class KeyDecoder {
 public:
  enum class Input { kTerminal, kHeadless };

  // With `utf8` the bytes are UTF-8; without, each byte is one character.
  KeyDecoder(bool utf8, Input input) : utf8_(utf8), input_(input) {}

  void Feed(const uint8_t* bytes, size_t count);
  // True while a sequence has begun and wants more bytes.
  bool Pending() const { return state_ != State::kGround; }
  // No more bytes came: a lone Esc is a key, any other broken sequence is dropped.
  void Flush();
  bool Next(Key* key);
  // True from a paste's start until its end.
  bool InPaste() const { return in_paste_; }
  // The input paused inside a paste. A terminal sends a paste at once, so
  // one that has not ended by now lost its end: it ends here, what it left
  // half read is dropped, and keys act again.
  void EndPaste();
  // True when Next has a key to hand out.
  bool Ready() const { return !keys_.empty(); }
  // True when a Ctrl-Break is among the keys Next has still to hand out.
  bool BreakWaiting() const { return breaks_ > 0; }

  // Keys kept for Next at most: beyond them, keys fed are dropped, as a
  // keyboard's buffer drops them, but a Ctrl-Break never is. A reader of
  // the input feeds no more than Room, so that keys typed ahead beyond it
  // wait where they are.
  static constexpr size_t kMostWaiting = 16384;
  // How many more keys may be fed before any is dropped: at least as many
  // as the bytes that make them.
  size_t Room() const { return keys_.size() < kMostWaiting ? kMostWaiting - keys_.size() : 0; }

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kMouse, kString, kStringEscape, kUtf8 };

  void Ground(uint8_t byte);
  void Escape(uint8_t byte);
  void Csi(uint8_t byte);
  void EndCsi(uint8_t final_byte);
  void BeginUtf8(int continuation_bytes, char32_t lead_bits);
  void Character(char32_t code_point);
  // A character for the line; in a paste only as many as a line holds.
  void Type(Key key);
  void Enter();
  void Push(Key key);
  bool CsiParameters(const char* text) const;

  bool utf8_;
  Input input_;
  State state_ = State::kGround;
  bool after_cr_ = false;
  bool ignore_character_ = false;  // an Alt-modified character being skipped
  bool in_paste_ = false;
  int paste_column_ = 0;  // characters typed since the paste's last line end
  // The parameter and intermediate bytes of the sequence being read, as far
  // as they are needed to tell the sequences apart; longer ones overflow.
  static constexpr int kCsiKept = 4;
  char csi_[kCsiKept] = {};
  int csi_length_ = 0;
  int mouse_left_ = 0;  // bytes of an X10 mouse report still to come
  int utf8_needed_ = 0;
  char32_t code_point_ = 0;
  std::deque<Key> keys_;
  int breaks_ = 0;  // Ctrl-Breaks in keys_
};

}  // namespace letter
