/*
 * Writes land on a Screen in memory, which the display is handed before a key is awaited and
 * during long runs of output. Line input echoes onto that same screen, and ReadChoice takes its
 * number from the line that comes back. The interrupt flag is polled before writes and on both
 * sides of a key read; a stop leaves as an exception, so it unwinds through whatever call was
 * under way.
 */
#include "console/console.hpp"

#include <algorithm>

#include "console/colors.hpp"

namespace letter {
namespace {

// Spaces, control characters and line ends all part tokens.
bool IsSeparator(char c) { return static_cast<uint8_t>(c) <= ' '; }

bool IsLineCharacter(Key key) { return (key >= 32 && key <= 126) || (key >= 128 && key <= 255); }

constexpr size_t kTokenLimit = 32;

}  // namespace

Console::Console(Keyboard& keyboard, Display& display, uint8_t found)
    : keyboard_(keyboard), display_(display) {
  screen_.SetTextAttribute(static_cast<uint8_t>(found & ~Blink));
}

void Console::ClearScreen() {
  CheckInterrupt();
  screen_.Clear();
}

void Console::SetTextColor(int colour) {
  uint8_t background = screen_.TextAttribute() & 0x70;
  // Any of bits 4 to 7 turns into the one blink bit: with attribute 0x17 on the screen, colour
  // 0x1E gives 0x8E, and with the kept background 0x9E.
  uint8_t attribute = (colour & 0xF0) != 0 ? static_cast<uint8_t>((colour & 0x0F) | Blink)
                                           : static_cast<uint8_t>(colour & 0x0F);
  screen_.SetTextAttribute(static_cast<uint8_t>(background | attribute));
}

void Console::WriteText(std::string_view text, int width) {
  for (int pad = width - static_cast<int>(text.size()); pad > 0; --pad) WriteChar(' ');
  for (char c : text) WriteChar(static_cast<uint8_t>(c));
}

void Console::WriteLines(const uint8_t* bytes, size_t count, text_scan::Shape shape) {
  while (count > 0) {
    CheckInterrupt();
    size_t chunk = std::min(count, static_cast<size_t>(kWritesPerShow));
    // A line end lands whole: a carriage return that ends a chunk must not
    // lose its line feed to the next.
    if (chunk < count && bytes[chunk - 1] == '\r' && bytes[chunk] == '\n') ++chunk;
    // What was found of the whole holds for a part only in part.
    screen_.PutLines(bytes, chunk, chunk == count ? shape : text_scan::Shape{});
    bytes += chunk;
    count -= chunk;
    writes_since_show_ += static_cast<int>(chunk);
    // A chunk can carry the count past the limit, so this tests for at least. ShowProgress sets it
    // back to zero, which keeps it below the limit between calls, as the equality test in
    // WriteChar needs.
    if (writes_since_show_ >= kWritesPerShow) ShowProgress();
  }
}

void Console::ShowProgress() {
  writes_since_show_ = 0;
  display_.OfferProgress(screen_);
}

Key Console::NextKey(Awaiting awaiting) {
  CheckInterrupt();
  writes_since_show_ = 0;
  display_.PresentBeforeWait(screen_, awaiting);
  Key key = keyboard_.ReadKey();
  // A signal may have arrived while ReadKey blocked; it is acted on before the key is used.
  CheckInterrupt();
  if (key == kKeyBreak) Break();
  return key;
}

std::string Console::ReadLine(Awaiting awaiting) {
  const int start_row = screen_.CursorRow();
  const int start_column = screen_.CursorColumn();
  const uint64_t start_scrolls = screen_.Scrolls();
  int length = 0;

  auto echo = [&](char c) {
    screen_.Put(static_cast<uint8_t>(c));
    ++length;
  };
  // The echo may have wrapped, and the screen scrolled under it, so the cell
  // to blank is found from where the line began.
  auto erase = [&] {
    --length;
    // Counted as if the line ran on along one endless row. Begun at row 24, column 70, fifteen
    // characters wrap and scroll once; erasing the last gives offset 84, so row 24 - 1 + 1 = 24
    // and column 4.
    int offset = start_column + length;
    int row = start_row - static_cast<int>(screen_.Scrolls() - start_scrolls) + offset / Screen::kColumns;
    int column = offset % Screen::kColumns;
    row = std::max(row, 0);
    screen_.Set(row, column, Cell{' ', screen_.TextAttribute()});
    screen_.MoveCursor(row, column);
  };

  for (;;) {
    Key key = NextKey(awaiting);
    switch (key) {
      case kKeyEnter:
        screen_.Put('\r');
        screen_.Put('\n');
        // Enter cuts the recallable line to what was kept, so the next ReadLine can bring back
        // just that.
        line_length_ = length;
        return std::string(line_, static_cast<size_t>(length));
      case kKeyBackspace:
      case kKeyCtrlS:
        if (length > 0) erase();
        break;
      case kKeyEscape:
      case kKeyCtrlA:
        while (length > 0) erase();
        break;
      case kKeyCtrlD:
        // Erasing leaves line_ as it was, so the character under the cursor is still there to echo
        // again.
        if (length < line_length_) echo(line_[length]);
        break;
      case kKeyCtrlF:
        while (length < line_length_) echo(line_[length]);
        break;
      default:
        if (IsLineCharacter(key) && length < kLineLimit) {
          line_[length] = static_cast<char>(key);
          echo(line_[length]);
          // echo has already advanced `length`. The maximum keeps an older, longer tail: after
          // "abc", Ctrl-A and "x", Ctrl-F gives "xbc".
          line_length_ = std::max(line_length_, length);
        }
        break;
    }
  }
}

int16_t Console::ReadChoice(Place at) {
  std::string line;
  size_t start = 0;
  // Blank lines are passed over, so the token below has at least one character.
  do {
    line = ReadLine(Awaiting::kChoice);
    start = 0;
    while (start < line.size() && IsSeparator(line[start])) ++start;
  } while (start == line.size());

  // The rest of the line after the first token is ignored: "12 abc" reads as 12.
  size_t end = start;
  while (end < line.size() && end - start < kTokenLimit && !IsSeparator(line[end])) ++end;

  int32_t value = 0;
  std::string_view token = std::string_view(line).substr(start, end - start);
  if (!ParseWholeNumber(token, &value)) throw RunError(kNotANumber, at, std::string(token));
  // Wraps instead of failing: 65537 becomes 1 and 40000 becomes -25536.
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}

void Console::WaitForEnter() { ReadLine(); }

void Console::WriteReport(std::string_view report) {
  for (char c : report) screen_.Put(static_cast<uint8_t>(c));
}

void Console::ActOnInterrupt() {
  if (*interrupt_ == SIGINT) Break();
  throw SignalStop(*interrupt_);
}

void Console::Break() {
  // Put directly, because WriteChar would look at the flag, find it still set and come back here
  // without end.
  for (char c : std::string_view("^C\r\n")) screen_.Put(static_cast<uint8_t>(c));
  throw BreakStop();
}

// On failure `*value` is left untouched.
bool ParseWholeNumber(std::string_view token, int32_t* value) {
  if (token.empty()) return false;
  if (token[0] == '$') {
    token.remove_prefix(1);
    if (token.empty()) return false;
    uint64_t result = 0;
    for (char c : token) {
      int digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return false;
      }
      result = result * 16 + static_cast<uint64_t>(digit);
      // Checked after each digit, so the 64-bit result cannot overflow however long the token is.
      // The full range is allowed, and $FFFFFFFF comes out as -1.
      if (result > 0xFFFFFFFFu) return false;
    }
    *value = static_cast<int32_t>(static_cast<uint32_t>(result));
    return true;
  }
  bool negative = false;
  if (token[0] == '+' || token[0] == '-') {
    negative = token[0] == '-';
    token.remove_prefix(1);
    if (token.empty()) return false;
  }
  // The magnitude is gathered without its sign, and the negative side reaches one further, so
  // -2147483648 is accepted and 2147483648 is not.
  const uint64_t limit = negative ? 2147483648u : 2147483647u;
  uint64_t result = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + static_cast<uint64_t>(c - '0');
    if (result > limit) return false;
  }
  *value = negative ? static_cast<int32_t>(-static_cast<int64_t>(result)) : static_cast<int32_t>(result);
  return true;
}

}  // namespace letter
