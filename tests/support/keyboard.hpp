// Keys from a script, for tests, fuzz targets and benchmarks.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string_view>

#include "console/console.hpp"

namespace letter::testing {

// Keys from a script. When the script runs out the reader "presses"
// Ctrl-Break, so a run that expects more input than it was given cannot hang.
class ScriptedKeyboard : public Keyboard {
 public:
  ScriptedKeyboard() = default;
  explicit ScriptedKeyboard(std::string_view typed) { Type(typed); }

  // Each byte is one key; '\r' and '\n' are Enter.
  void Type(std::string_view typed);
  void Press(Key key) { keys_.push_back(key); }
  // Something done to the world right before key number `index` (from 0) is
  // handed out; an index past the script's end is the Ctrl-Break that ends it.
  void Before(size_t index, std::function<void()> action) { actions_[index] = std::move(action); }

  Key ReadKey() override;

  bool Exhausted() const { return keys_.empty(); }
  int reads() const { return reads_; }

 private:
  std::deque<Key> keys_;
  std::map<size_t, std::function<void()>> actions_;
  size_t handed_out_ = 0;
  int reads_ = 0;
};

}  // namespace letter::testing
