// Any bytes a terminal might send, in any pieces: every key that comes out is
// one the console knows, and a sequence never swallows what follows it for
// good.
#include <cstdint>

#include "fuzz_support.hpp"
#include "terminal/key_decoder.hpp"

using namespace letter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  KeyDecoder decoder((data[0] & 1) != 0);
  // Feed in pieces whose lengths the input chooses, as reads may split it.
  size_t at = 1;
  while (at < size) {
    const size_t piece = std::min<size_t>(size - at, 1 + data[at] % 7);
    decoder.Feed(data + at, piece);
    at += piece;
    if (data[at - 1] == 0) decoder.Flush();
  }
  decoder.Flush();
  fuzz::Check(!decoder.Pending(), "still pending after the flush");
  Key key;
  while (decoder.Next(&key)) {
    fuzz::Check((key >= 0 && key <= 255) || key == kKeyExtended || key == kKeyBreak, "a key out of range");
    fuzz::Check(key != '\n', "a line feed that is not Enter");
  }
  // After the flush a plain Enter is read as one.
  const uint8_t enter = '\r';
  decoder.Feed(&enter, 1);
  fuzz::Check(decoder.Next(&key) && key == kKeyEnter && !decoder.Next(&key), "Enter after any bytes");
  return 0;
}
