#include "terminal/key_decoder.hpp"

#include "console/cp437.hpp"

namespace letter {

void KeyDecoder::Feed(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint8_t byte = bytes[i];
    switch (state_) {
      case State::kGround:
        Ground(byte);
        break;
      case State::kEscape:
        if (byte == '[') {
          state_ = State::kCsi;
          csi_started_ = false;
        } else if (byte == 'O') {
          state_ = State::kSs3;
        } else if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
          state_ = State::kString;
        } else if (byte == 0x1B) {
          // Esc pressed twice: the first one counts, the second may begin a sequence.
          keys_.push_back(kKeyEscape);
        } else if (byte >= 0x80 && utf8_) {
          state_ = State::kGround;
          ignore_character_ = true;
          Ground(byte);
        } else {
          state_ = State::kGround;  // Alt and a key
        }
        break;
      case State::kCsi:
        if (!csi_started_ && byte == '[') {
          state_ = State::kSs3;  // the Linux console's function keys: ESC [ [ A
        } else if (byte >= 0x20 && byte <= 0x3F) {
          csi_started_ = true;
        } else if (byte >= 0x40 && byte <= 0x7E) {
          state_ = State::kGround;
        } else {
          state_ = State::kGround;
          Ground(byte);
        }
        break;
      case State::kSs3:
        state_ = State::kGround;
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
        if ((byte & 0xC0) != 0x80) {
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
  bool was_cr = after_cr_;
  after_cr_ = false;
  if (byte == 0x1B) {
    state_ = State::kEscape;
  } else if (byte == '\r') {
    keys_.push_back(kKeyEnter);
    after_cr_ = true;
  } else if (byte == '\n') {
    if (!was_cr) keys_.push_back(kKeyEnter);
  } else if (byte == 0x7F || byte == 0x08) {
    keys_.push_back(kKeyBackspace);
  } else if (byte == 0x03) {
    keys_.push_back(kKeyBreak);
  } else if (byte < 0x80) {
    keys_.push_back(byte);
  } else if (!utf8_) {
    Character(byte);  // one byte, one character of the locale's 8-bit set
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    BeginUtf8(1, byte & 0x1F);
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    BeginUtf8(2, byte & 0x0F);
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    BeginUtf8(3, byte & 0x07);
  }
  // Any other byte is not UTF-8 and stands for no key.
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
  if (int byte = TypedCp437(code_point); byte >= 128) keys_.push_back(byte);
}

void KeyDecoder::Flush() {
  if (state_ == State::kEscape) keys_.push_back(kKeyEscape);
  state_ = State::kGround;
  ignore_character_ = false;
}

bool KeyDecoder::Next(Key* key) {
  if (keys_.empty()) return false;
  *key = keys_.front();
  keys_.pop_front();
  return true;
}

}  // namespace letter
