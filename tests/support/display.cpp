/*
 * Counts each wait, then copies the screen only as far as the Keep mode asks. EverShowed searches
 * the kept list, which stays empty unless every wait is kept.
 */
#include "support/display.hpp"

namespace letter::testing {

void RecordingDisplay::PresentBeforeWait(const Screen& screen, Awaiting) {
  ++waits_;
  if (keep_ == Keep::kCounts) return;
  last_wait_ = screen;
  if (keep_ == Keep::kEveryWait) every_wait_.push_back(screen);
}

bool RecordingDisplay::EverShowed(std::string_view text) const {
  for (const Screen& screen : every_wait_) {
    if (ScreenText(screen).find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace letter::testing
