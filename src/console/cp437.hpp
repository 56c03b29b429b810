// Code page 437: the glyph every byte of the PC text screen shows.
#pragma once

#include <cstdint>
#include <string_view>

namespace letter {

// The Unicode character that shows the glyph of `byte`. NUL shows as a blank.
char32_t Cp437ToUnicode(uint8_t byte);

// The byte whose glyph is `code_point`, or -1 when code page 437 has none.
int UnicodeToCp437(char32_t code_point);

// The byte a typed character enters the line as, or -1 when it cannot stand
// in a line: code page 437 has no glyph for it, or only a control glyph
// (the smiley of 1 is not typed as such).
int TypedCp437(char32_t code_point);

// The glyph of `byte` as UTF-8, for terminals and pages that speak it.
std::string_view Cp437ToUtf8(uint8_t byte);

// The nearest plain ASCII character, for terminals that cannot show Unicode.
char Cp437ToAscii(uint8_t byte);

// Glyphs that show as nothing on the PC: the blank, NUL, which borrows the
// blank's glyph, and the no-break blank of 255.
constexpr bool GlyphLooksBlank(uint8_t glyph) { return glyph == ' ' || glyph == 0 || glyph == 255; }
// Of those, the ones that copy as a space; the no-break blank copies as a
// character of its own, so text never drops it as a blank.
constexpr bool GlyphCopiesAsSpace(uint8_t glyph) { return glyph == ' ' || glyph == 0; }

}  // namespace letter
