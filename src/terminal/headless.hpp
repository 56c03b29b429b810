// The letter without a terminal: keys from a stream, for scripts and tests,
// and the last screen printed as text when the letter ends.
#pragma once

#include <string>

#include "console/console.hpp"
#include "terminal/stream_keyboard.hpp"

namespace letter {

class Headless final : public Keyboard, public Display {
 public:
  Headless(int in, int out, bool utf8)
      : out_(out), keys_(in, utf8, StreamKeyboard::AtEnd::kBreak, KeyDecoder::Input::kHeadless) {}

  Key ReadKey() override { return keys_.ReadKey(); }
  // Nothing is shown while the letter runs.
  void PresentBeforeWait(const Screen&, Awaiting) override {}
  void OfferProgress(const Screen&) override {}

  // The last screen as 25 lines of UTF-8. False, with `problem` saying why,
  // when it could not be written whole.
  bool Finish(const Screen& screen, std::string* problem);

 private:
  int out_;
  StreamKeyboard keys_;
};

}  // namespace letter
