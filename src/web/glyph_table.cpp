// Prints the character that shows each byte's glyph, one byte a line as
// "byte code-point" in hex, for the build step that makes the page's font:
// the font then covers exactly what the page is given to draw.
#include <cstdio>

#include "console/cp437.hpp"

int main() {
  for (int byte = 0; byte < 256; ++byte) {
    std::printf("%02X %04X\n", byte, static_cast<unsigned>(letter::Cp437ToUnicode(static_cast<uint8_t>(byte))));
  }
  return 0;
}
