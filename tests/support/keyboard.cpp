/*
 * Hands out scripted keys in order, first running the action set for the coming key's index.
 */
#include "support/keyboard.hpp"

namespace letter::testing {

void ScriptedKeyboard::Type(std::string_view typed) {
  for (char c : typed) keys_.push_back(c == '\n' ? kKeyEnter : static_cast<uint8_t>(c));
}

Key ScriptedKeyboard::ReadKey() {
  ++reads_;
  // Runs before the empty check, so keys typed by the action can be read in this same call.
  if (auto action = actions_.find(handed_out_); action != actions_.end()) action->second();
  if (keys_.empty()) return kKeyBreak;
  Key key = keys_.front();
  keys_.pop_front();
  ++handed_out_;
  return key;
}

}  // namespace letter::testing
