#include "terminal/key_decoder.hpp"

#include <cstring>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "console/utf8.hpp"

namespace letter {

void KeyDecoder::Feed(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t byte = bytes[i];
    switch (state_) {
      case State::kGround:
        Ground(byte);
        break;
      case State::kEscape:
        Escape(byte);
        break;
      case State::kCsi:
        Csi(byte);
        break;
      case State::kSs3:
        // SS3 carries parameters too: ESC O 2 P is Shift-F1 on some terminals.
        if (byte >= 0x20 && byte <= 0x3F) break;
        state_ = State::kGround;
        if (byte < 0x40 || byte > 0x7E) Ground(byte);
        break;
      case State::kMouse:
        // The button and the position, as raw bytes of any value.
        if (--mouse_left_ == 0) state_ = State::kGround;
        break;
      case State::kString:
        if (byte == 0x07) {
          state_ = State::kGround;
        } else if (byte == 0x1B) {
          state_ = State::kStringEscape;
        }
        break;
      case State::kStringEscape:
        state_ = byte == '\\' ? State::kGround : State::kString;
        break;
      case State::kUtf8:
        if (!IsUtf8Continuation(byte)) {
          state_ = State::kGround;
          ignore_character_ = false;
          Ground(byte);
          break;
        }
        code_point_ = (code_point_ << 6) | (byte & 0x3F);
        if (--utf8_needed_ == 0) {
          state_ = State::kGround;
          Character(code_point_);
        }
        break;
    }
  }
}

void KeyDecoder::Ground(uint8_t byte) {
  const bool was_cr = after_cr_;
  after_cr_ = false;
  if (byte == 0x1B) {
    state_ = State::kEscape;
  } else if (byte == '\r') {
    Enter();
    after_cr_ = true;
  } else if (byte == '\n') {
    if (was_cr) return;  // CR LF is one line end
    if (in_paste_ || input_ == Input::kHeadless) {
      Enter();
    } else {
      Push('\n');  // Ctrl-J: the terminal's Enter is CR
    }
  } else if (byte < 0x20 || byte == 0x7F) {
    // A pasted Tab, Backspace or Ctrl-A must not edit the line it lands in.
    if (in_paste_) return;
    if (byte == 0x7F || byte == 0x08) {
      Push(kKeyBackspace);
    } else if (byte == 0x03) {
      Push(kKeyBreak);
    } else {
      Push(byte);
    }
  } else if (byte < 0x80) {
    Type(byte);
  } else if (!utf8_) {
    Character(byte);  // one byte, one character of the locale's 8-bit set
  } else if (const std::optional<Utf8Lead> lead = Utf8LeadOf(byte)) {
    BeginUtf8(lead->continuation_bytes, lead->bits);
  }
  // Any other byte is not UTF-8 and stands for no key.
}

void KeyDecoder::Escape(uint8_t byte) {
  if (byte == '[') {
    state_ = State::kCsi;
    csi_length_ = 0;
    return;
  }
  if (byte == 'O') {
    state_ = State::kSs3;
    return;
  }
  state_ = State::kGround;
  if (in_paste_ || input_ == Input::kHeadless) {
    // Without timing, Esc and a key cannot be Alt and that key: a script's
    // Esc is a key of its own. A pasted Esc is a control byte, dropped.
    if (!in_paste_) Push(kKeyEscape);
    Ground(byte);
  } else if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
    state_ = State::kString;
  } else if (byte == 0x1B) {
    // Esc pressed twice: the first one counts, the second may begin a sequence.
    Push(kKeyEscape);
    state_ = State::kEscape;
  } else if (byte >= 0x80 && utf8_) {
    ignore_character_ = true;
    Ground(byte);
  }
  // Any other byte came with Alt, and Alt and a key is no key.
}

void KeyDecoder::Csi(uint8_t byte) {
  if (csi_length_ == 0 && byte == '[') {
    state_ = State::kSs3;  // the Linux console's function keys: ESC [ [ A
  } else if (byte >= 0x20 && byte <= 0x3F) {
    if (csi_length_ < kCsiKept) csi_[csi_length_] = static_cast<char>(byte);
    if (csi_length_ <= kCsiKept) ++csi_length_;
  } else if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::kGround;
    EndCsi(byte);
  } else {
    state_ = State::kGround;
    Ground(byte);
  }
}

void KeyDecoder::EndCsi(uint8_t final_byte) {
  if (final_byte == 'M' && csi_length_ == 0) {
    // X10 mouse report; with parameters, ESC [ b ; x ; y M is urxvt's.
    state_ = State::kMouse;
    mouse_left_ = 3;
  } else if (final_byte == '~' && CsiParameters("200")) {
    in_paste_ = true;
    paste_column_ = 0;
  } else if (final_byte == '~' && CsiParameters("201")) {
    in_paste_ = false;
  }
}

bool KeyDecoder::CsiParameters(const char* text) const {
  const size_t length = std::strlen(text);
  return static_cast<size_t>(csi_length_) == length && std::memcmp(csi_, text, length) == 0;
}

void KeyDecoder::BeginUtf8(int continuation_bytes, char32_t lead_bits) {
  state_ = State::kUtf8;
  utf8_needed_ = continuation_bytes;
  code_point_ = lead_bits;
}

void KeyDecoder::Character(char32_t code_point) {
  if (ignore_character_) {
    ignore_character_ = false;
    return;
  }
  // Plain ASCII never comes this way; only the bytes above it are looked up.
  if (int byte = TypedCp437(code_point); byte >= 128) Type(byte);
}

void KeyDecoder::Type(Key key) {
  // A long paste would otherwise queue keys the line input only ignores.
  if (in_paste_) {
    if (paste_column_ >= Console::kLineLimit) return;
    ++paste_column_;
  }
  Push(key);
}

void KeyDecoder::Enter() {
  Push(kKeyEnter);
  paste_column_ = 0;
}

void KeyDecoder::Flush() {
  if (state_ == State::kEscape && !in_paste_) Push(kKeyEscape);
  state_ = State::kGround;
  ignore_character_ = false;
}

void KeyDecoder::EndPaste() {
  in_paste_ = false;
  state_ = State::kGround;
  ignore_character_ = false;
}

void KeyDecoder::Push(Key key) {
  if (key == kKeyBreak) {
    ++breaks_;
  } else if (keys_.size() >= kMostWaiting) {
    return;
  }
  keys_.push_back(key);
}

bool KeyDecoder::Next(Key* key) {
  if (keys_.empty()) return false;
  *key = keys_.front();
  keys_.pop_front();
  if (*key == kKeyBreak) --breaks_;
  return true;
}

}  // namespace letter
