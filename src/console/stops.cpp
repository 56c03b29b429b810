/*
 * Turns a run-time error and its place into report text.
 */
#include "console/stops.hpp"

#include <cstdio>

namespace letter {

std::string Place::ToString() const {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", segment, offset);
  return text;
}

std::string RunError::Report() const {
  // Even the longest int, 11 characters, needs just 40 bytes here, terminator included.
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at %s.", code_, place_.ToString().c_str());
  return text;
}

}  // namespace letter
