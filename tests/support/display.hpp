// A display that keeps what the console showed it, for tests, fuzz targets
// and benchmarks.
#pragma once

#include <string_view>
#include <vector>

#include "console/console.hpp"

namespace letter::testing {

// Counts how often the console showed the screen before a wait and offered it
// during writes, and keeps as much of what it showed as it is asked to.
class RecordingDisplay : public Display {
 public:
  enum class Keep {
    kCounts,     // nothing but the counts: costs a run nothing
    kLastWait,   // the screen as it stood at the last wait
    kEveryWait,  // the screen at every wait, in order
  };

  explicit RecordingDisplay(Keep keep = Keep::kLastWait) : keep_(keep) {}

  void PresentBeforeWait(const Screen& screen, Awaiting) override;
  void OfferProgress(const Screen&) override { ++offers_; }

  int waits() const { return waits_; }
  int offers() const { return offers_; }
  // Unless only counts are kept.
  const Screen& last_wait() const { return last_wait_; }
  // With kEveryWait.
  const std::vector<Screen>& every_wait() const { return every_wait_; }
  // With kEveryWait: whether the text (ScreenText) of any of them holds `text`.
  bool EverShowed(std::string_view text) const;

 private:
  Keep keep_;
  int waits_ = 0;
  int offers_ = 0;
  Screen last_wait_;
  std::vector<Screen> every_wait_;
};

}  // namespace letter::testing
