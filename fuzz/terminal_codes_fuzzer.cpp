// Any terminal description at all, as its capability strings: building the
// codes and using them never crashes, whatever the strings ask terminfo to
// do with the numbers the letter passes, and a capability that would read a
// string is never expanded. Every attribute change stays an attribute
// change: none from an attribute to itself, and one from nothing starts
// from the reset.
//
// Input: a byte of flags, a byte for the number of colours, then the
// capabilities cup, setaf, setab, sgr0, bold, blink, smul, smso, clear, BE,
// BD, the terminal's name, csr, cuf, cub, cuu, cud, hpa and ech, each ended
// by a line feed.
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_support.hpp"
#include "terminal/terminal_codes.hpp"

using namespace letter;

namespace {

// The reset as it stands, or joined with what follows: "\x1b[m" then
// "\x1b[1m" is "\x1b[0;1m".
bool StartsWithReset(const std::string& out, const std::string& reset) {
  if (out.compare(0, reset.size(), reset) == 0) return true;
  const size_t csi = reset.find("\x1b[");
  const size_t end = csi == std::string::npos ? std::string::npos : reset.find('m', csi);
  if (end == std::string::npos) return false;
  std::string parameters = reset.substr(csi + 2, end - csi - 2);
  if (parameters.empty()) parameters = "0";
  const std::string joined = reset.substr(0, csi) + reset.substr(end + 1) + "\x1b[" + parameters;
  return out.compare(0, joined.size(), joined) == 0 && out.size() > joined.size() &&
         (out[joined.size()] == ';' || out[joined.size()] == 'm');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  TerminalDescription description;
  description.xenl = (data[0] & 1) != 0;
  description.am = (data[0] & 2) != 0;
  constexpr int kColours[] = {-1, 0, 8, 16, 88, 256, 16777216};
  description.colors = data[1] < 7 ? kColours[data[1]] : data[1];
  std::string* fields[] = {&description.cup,  &description.setaf, &description.setab, &description.sgr0,
                           &description.bold, &description.blink, &description.smul,  &description.smso,
                           &description.clear, &description.BE,   &description.BD,    &description.term,
                           &description.csr,  &description.cuf,   &description.cub,   &description.cuu,
                           &description.cud,  &description.hpa,   &description.ech};
  size_t field = 0;
  for (size_t at = 2; at < size && field < std::size(fields); ++at) {
    if (data[at] == '\n') {
      ++field;
    } else if (data[at] != 0) {  // terminfo's strings hold no NUL
      fields[field]->push_back(static_cast<char>(data[at]));
    }
  }

  for (const std::string* capability : {&description.cup, &description.setaf, &description.setab, &description.csr,
                                        &description.cuf, &description.hpa}) {
    if (!TakesOnlyNumbers(*capability)) {
      fuzz::Check(!ExpandNumbers(*capability, 24, 79), "a capability that reads a string was expanded");
    }
  }

  const TerminalCodes codes = TerminalCodes::FromDescription(description);
  for (int row : {0, 1, 9, 10, 23, 24}) {
    for (int column : {0, 1, 9, 10, 79}) fuzz::Check(!codes.MoveTo(row, column).empty(), "a move that is empty");
    codes.ScrollRegion(0, row);
  }
  for (int count : {1, 9, 80}) {
    codes.Forward(count);
    codes.Backward(count);
    codes.Up(count);
    codes.Down(count);
    codes.ToColumn(count - 1);
  }
  std::string out;
  std::optional<uint8_t> from;
  for (int to = 0; to < 256; ++to) {
    out.clear();
    codes.AttributeChange(out, std::nullopt, static_cast<uint8_t>(to));
    fuzz::Check(StartsWithReset(out, codes.attributes_off), "a change from nothing without the reset");
    out.clear();
    codes.AttributeChange(out, static_cast<uint8_t>(to), static_cast<uint8_t>(to));
    fuzz::Check(out.empty(), "a change from an attribute to itself");
    codes.AttributeChange(out, from, static_cast<uint8_t>(to));
    from = static_cast<uint8_t>(to);
  }
  return 0;
}
