// Any bytes written to the screen, shown on a terminal: whatever a data file
// holds, the frame may carry only the renderer's own control sequences and
// printable text. An escape, a C1 byte or broken UTF-8 from the file would
// let the file retitle, recolour or reprogram the reader's terminal.
#include <cstdint>
#include <string>

#include "console/screen.hpp"
#include "fuzz_support.hpp"
#include "terminal/terminal_codes.hpp"
#include "terminal/tty_display.hpp"

using namespace letter;

namespace {

// The sequences the renderer writes itself: CSI with numeric parameters
// ending in H, J, K, X, m or r, the cursor's ?25h and ?25l, bracketed paste's
// ?2004h, the bell, and the
// carriage returns and line feeds that move and scroll.
size_t ControlSequence(const std::string& out, size_t at) {
  if (out[at] == '\a' || out[at] == '\r' || out[at] == '\n') return 1;
  fuzz::Check(out[at] == '\x1b' && at + 1 < out.size() && out[at + 1] == '[', "a control byte outside a CSI");
  size_t end = at + 2;
  if (end < out.size() && out[end] == '?') ++end;
  while (end < out.size() && ((out[end] >= '0' && out[end] <= '9') || out[end] == ';')) ++end;
  fuzz::Check(end < out.size(), "an unfinished CSI");
  const char final = out[end];
  fuzz::Check(final == 'H' || final == 'J' || final == 'K' || final == 'X' || final == 'm' || final == 'r' ||
                  final == 'h' || final == 'l',
              "a CSI the renderer never sends");
  return end + 1 - at;
}

// One UTF-8 character; none may be a C0 or C1 control or DEL.
size_t Character(const std::string& out, size_t at) {
  const auto lead = static_cast<uint8_t>(out[at]);
  if (lead < 0x80) {
    fuzz::Check(lead >= 0x20 && lead != 0x7F, "a raw control character");
    return 1;
  }
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  fuzz::Check(length != 0 && lead < 0xF5, "a byte that starts no UTF-8 character");
  fuzz::Check(at + length <= out.size(), "a cut UTF-8 character");
  char32_t code_point = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(out[at + i]);
    fuzz::Check((next & 0xC0) == 0x80, "a broken UTF-8 character");
    code_point = (code_point << 6) | (next & 0x3F);
  }
  fuzz::Check(code_point >= 0xA0, "a C1 control or an overlong form");
  return length;
}

void CheckFrame(const std::string& out, bool utf8) {
  for (size_t at = 0; at < out.size();) {
    const auto byte = static_cast<uint8_t>(out[at]);
    if (byte < 0x20 || byte == 0x7F) {
      at += ControlSequence(out, at);
    } else if (utf8) {
      at += Character(out, at);
    } else {
      fuzz::Check(byte < 0x7F, "a byte beyond ASCII on a terminal without UTF-8");
      ++at;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Two bytes of set-up: UTF-8 or not, the colours, and a terminal that is
  // sometimes too small; then runs of bytes, each shown as one frame.
  const bool utf8 = (data[0] & 1) != 0;
  const uint8_t attribute = data[1];
  TtyDisplay display(-1, TerminalCodes::Ansi(), utf8);
  if ((data[0] & 6) == 6) display.SetSize(24, 79);
  Screen screen;
  screen.SetTextAttribute(attribute);
  size_t at = 2;
  while (at < size) {
    const size_t run = std::min<size_t>(size - at, 64);
    for (size_t i = 0; i < run; ++i) screen.Put(data[at + i]);
    screen.SetTextAttribute(static_cast<uint8_t>(screen.TextAttribute() + data[at]));
    at += run;
    CheckFrame(display.Frame(screen), utf8);
  }
  return 0;
}
