// What the keyboard hands the console.
#pragma once

namespace letter {

// A byte of code page 437 (control keys by their control code, Enter as 13,
// Backspace as 8, Esc as 27), or one of the values below.
using Key = int;

inline constexpr Key kKeyEnter = 13;
inline constexpr Key kKeyBackspace = 8;
inline constexpr Key kKeyEscape = 27;
inline constexpr Key kKeyCtrlA = 1;
inline constexpr Key kKeyCtrlD = 4;
inline constexpr Key kKeyCtrlF = 6;
inline constexpr Key kKeyCtrlS = 19;

// An extended key (arrows, function keys, Alt and a key): never part of a line.
inline constexpr Key kKeyExtended = 256;
// Ctrl-Break.
inline constexpr Key kKeyBreak = 257;

}  // namespace letter
