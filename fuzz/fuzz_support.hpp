// What the fuzz targets share beyond the tests' stand-ins: keys made from the
// fuzzer's bytes, and a display that checks the screen model every time the
// console shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>

#include "console/console.hpp"

namespace letter::fuzz {

// Stops the run with a message the fuzzer keeps next to the crashing input.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

inline void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

inline void CheckCursor(const Screen& screen) {
  Check(screen.CursorRow() >= 0 && screen.CursorRow() < Screen::kRows, "cursor row off the screen");
  Check(screen.CursorColumn() >= 0 && screen.CursorColumn() < Screen::kColumns, "cursor column off the screen");
}

// Each byte is a key as the keyboard hands it over, except that 0 and the
// byte after it stand for what no single byte can: an extended key or
// Ctrl-Break. When the bytes run out the reader presses
// Ctrl-Break, so every run ends.
class FuzzKeyboard : public Keyboard {
 public:
  FuzzKeyboard(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  Key ReadKey() override {
    ++reads_;
    if (position_ >= size_) return kKeyBreak;
    uint8_t byte = data_[position_++];
    if (byte != 0) return byte;
    if (position_ >= size_) return 0;
    switch (data_[position_++] % 3) {
      case 0:
        return kKeyExtended;
      case 1:
        return kKeyBreak;
      default:
        return 0;
    }
  }

  bool Exhausted() const { return position_ >= size_; }
  long reads() const { return reads_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
  long reads_ = 0;
};

// Checks the screen model every time the console shows it.
class CheckingDisplay : public Display {
 public:
  void PresentBeforeWait(const Screen& screen, Awaiting) override {
    CheckCursor(screen);
    ++waits_;
  }
  void OfferProgress(const Screen& screen) override { CheckCursor(screen); }
  long waits() const { return waits_; }

 private:
  long waits_ = 0;
};

}  // namespace letter::fuzz
