// The sixteen colours of the PC text palette and the blink bit.
#pragma once

#include <cstdint>

namespace letter {

enum Color : uint8_t {
  Black = 0,
  Blue = 1,
  Green = 2,
  Cyan = 3,
  Red = 4,
  Magenta = 5,
  Brown = 6,
  LightGray = 7,
  DarkGray = 8,
  LightBlue = 9,
  LightGreen = 10,
  LightCyan = 11,
  LightRed = 12,
  LightMagenta = 13,
  Yellow = 14,
  White = 15,
};

inline constexpr uint8_t Blink = 128;

// Attribute bytes: bits 0-3 foreground, 4-6 background, 7 blink.
inline constexpr uint8_t Foreground(uint8_t attribute) { return attribute & 0x0F; }
inline constexpr uint8_t Background(uint8_t attribute) { return (attribute >> 4) & 0x07; }
inline constexpr bool Blinks(uint8_t attribute) { return (attribute & Blink) != 0; }

}  // namespace letter
