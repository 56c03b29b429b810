// Any bytes a terminal or a script might send, in any pieces: every key that
// comes out is one the console knows, how the bytes are split never changes
// the keys, and a sequence never swallows what follows it for good. The same
// bytes pasted type only line characters and Enter, no line longer than the
// line input's.
#include <cstdint>
#include <vector>

#include "console/console.hpp"
#include "fuzz_support.hpp"
#include "terminal/key_decoder.hpp"

using namespace letter;

namespace {

void Drain(KeyDecoder& decoder, std::vector<Key>& keys) {
  Key key;
  while (decoder.Next(&key)) keys.push_back(key);
}

bool IsLineCharacter(Key key) { return (key >= 32 && key <= 126) || (key >= 128 && key <= 255); }

void CheckPaste(bool utf8, KeyDecoder::Input input, const uint8_t* data, size_t size) {
  KeyDecoder decoder(utf8, input);
  const uint8_t begin[] = {0x1B, '[', '2', '0', '0', '~'};
  decoder.Feed(begin, sizeof begin);
  // Without an Esc the paste cannot end, so every byte is pasted.
  for (size_t at = 0; at < size; ++at) {
    if (data[at] != 0x1B) decoder.Feed(data + at, 1);
  }
  decoder.Flush();
  std::vector<Key> keys;
  Drain(decoder, keys);
  int column = 0;
  for (Key key : keys) {
    if (key == kKeyEnter) {
      column = 0;
      continue;
    }
    fuzz::Check(IsLineCharacter(key), "a pasted key that is no character");
    fuzz::Check(++column <= Console::kLineLimit, "a pasted line longer than the line input's");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool utf8 = (data[0] & 1) != 0;
  const auto input = (data[0] & 2) != 0 ? KeyDecoder::Input::kHeadless : KeyDecoder::Input::kTerminal;
  // One decoder is fed in pieces whose lengths the input chooses, as reads
  // may split it; the other each stretch between two flushes at once.
  KeyDecoder pieces(utf8, input);
  KeyDecoder whole(utf8, input);
  std::vector<Key> from_pieces;
  std::vector<Key> from_whole;
  size_t at = 1;
  size_t stretch = 1;
  while (at < size) {
    const size_t piece = std::min<size_t>(size - at, 1 + data[at] % 7);
    pieces.Feed(data + at, piece);
    at += piece;
    if (data[at - 1] == 0 || at == size) {
      whole.Feed(data + stretch, at - stretch);
      stretch = at;
      pieces.Flush();
      whole.Flush();
    }
  }
  pieces.Flush();
  fuzz::Check(!pieces.Pending(), "still pending after the flush");
  Drain(pieces, from_pieces);
  Drain(whole, from_whole);
  fuzz::Check(from_pieces == from_whole, "the keys depend on how the bytes were split");
  fuzz::Check(from_pieces.size() <= size, "more keys than bytes");
  for (Key key : from_pieces) {
    fuzz::Check((key >= 0 && key <= 255) || key == kKeyExtended || key == kKeyBreak, "a key out of range");
    if (input == KeyDecoder::Input::kHeadless) fuzz::Check(key != '\n', "a script's line feed that is not Enter");
  }
  // After the flush a plain Enter is read as one, even inside a paste.
  const uint8_t enter = '\r';
  pieces.Feed(&enter, 1);
  Key key;
  fuzz::Check(pieces.Next(&key) && key == kKeyEnter && !pieces.Next(&key), "Enter after any bytes");

  CheckPaste(utf8, input, data + 1, size - 1);
  return 0;
}
