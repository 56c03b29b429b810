// The data-file reader against a model of the DOS text rules written apart
// from it: the whole file in one string, looked at byte by byte. Random files
// several read buffers long put carriage returns, line feeds, CR LF pairs and
// Ctrl-Z at and across the places where one read of the drive ends and the
// next begins, and every way the reader hands out bytes (a character at a
// time, or lines as many as asked for) must agree with the model at every
// step.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/data_file.hpp"
#include "support/memory_drive.hpp"

namespace letter {
namespace {

constexpr Place kHere{1, 2};
constexpr size_t kReadBuffer = DosTextFile::kBufferSize;  // what the reader asks of the drive at a time
constexpr char kCr = '\r', kLf = '\n', kEnd = '\x1a';

// The rules, over the bytes as one string: a Ctrl-Z or the physical end ends
// the file; a carriage return ends a line and takes one line feed right after
// it along; a line feed anywhere else is a character.
class DosTextModel {
 public:
  explicit DosTextModel(std::string_view bytes) : text_(bytes.substr(0, bytes.find(kEnd))) {}

  bool AtEndOfFile() const { return at_ == text_.size(); }
  bool AtEndOfLine() const { return AtEndOfFile() || text_[at_] == kCr; }
  uint8_t ReadChar() { return AtEndOfFile() ? static_cast<uint8_t>(kEnd) : static_cast<uint8_t>(text_[at_++]); }
  void SkipLine() {
    const size_t cr = text_.find(kCr, at_);
    if (cr == std::string_view::npos) {
      at_ = text_.size();
      return;
    }
    at_ = cr + 1;
    if (at_ < text_.size() && text_[at_] == kLf) ++at_;
  }
  // What is left of the file, and of the line.
  std::string_view Rest() const { return text_.substr(at_); }
  std::string_view RestOfLine() const { return Rest().substr(0, Rest().find(kCr)); }
  void Advance(size_t count) { at_ += count; }
  size_t at() const { return at_; }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

// A drive whose reads hand out fewer bytes than asked, in sizes from a fixed
// seed, as a pipe or a slow disk may: the ends of reads fall anywhere.
class ShortReadDrive : public Drive {
 public:
  ShortReadDrive(std::string content, uint32_t seed) : content_(std::move(content)), seed_(seed) {}

  int Open(std::string_view, std::unique_ptr<DriveFile>* file) override {
    *file = std::make_unique<File>(content_, seed_);
    return 0;
  }

 private:
  class File : public DriveFile {
   public:
    File(const std::string& content, uint32_t seed) : content_(content), rng_(seed) {}
    int Read(uint8_t* buffer, size_t size, size_t* count) override {
      // Mostly short, now and then a single byte or all that was asked.
      const size_t pick = rng_() % 8 == 0 ? 1 : rng_() % 8 == 0 ? size : 1 + rng_() % 5000;
      *count = std::min({size, pick, content_.size() - at_});
      std::memcpy(buffer, content_.data() + at_, *count);
      at_ += *count;
      return 0;
    }

   private:
    const std::string& content_;
    std::mt19937 rng_;
    size_t at_ = 0;
  };

  std::string content_;
  uint32_t seed_;
};

// Text with line ends of every kind, long lines now and then, and at each
// multiple of the read buffer a line end, a half of one or a Ctrl-Z right at
// the boundary or astride it. With `ctrl_z`, one Ctrl-Z stands somewhere
// in the second or third buffer, with a good deal of text behind it that
// must never be read.
std::string RandomDosFile(std::mt19937& rng, bool ctrl_z) {
  const size_t size = 3 * kReadBuffer + rng() % (2 * kReadBuffer);
  std::string bytes;
  bytes.reserve(size);
  while (bytes.size() < size) {
    switch (rng() % 16) {
      case 0: bytes += kCr; break;
      case 1: bytes += kLf; break;
      case 2: case 3: case 4: bytes += "\r\n"; break;
      case 5: bytes += "\r\n\n"; break;
      case 6: bytes += "\r\r\n"; break;
      case 7:
        if (rng() % 64 == 0) bytes.append(kReadBuffer + rng() % kReadBuffer, 'x');  // a line longer than a buffer
        break;
      default: bytes.append(1 + rng() % 60, static_cast<char>('a' + rng() % 26)); break;
    }
  }
  bytes.resize(size);
  const char* const at_boundary[] = {"\r\n", "\r", "\n", "\r\r\n", "\r\n\n"};
  for (size_t boundary = kReadBuffer; boundary + 4 < size; boundary += kReadBuffer) {
    const std::string_view put = at_boundary[rng() % 5];
    const size_t start = boundary - rng() % (put.size() + 1);  // before, astride or right at it
    bytes.replace(start, put.size(), put);
  }
  // A Ctrl-Z never belongs in the text except as its end.
  std::replace(bytes.begin(), bytes.end(), kEnd, 'z');
  if (ctrl_z) {
    const size_t buffer = 1 + rng() % 2;
    const size_t offsets[] = {0, 1, kReadBuffer - 1, rng() % kReadBuffer};
    bytes[buffer * kReadBuffer + offsets[rng() % 4]] = kEnd;
  }
  return bytes;
}

// How the reader is asked for its bytes: the weights of the calls a walk
// through the file makes.
struct Reading {
  const char* name;
  int chars;  // AtEndOfLine, then ReadChar, the way the viewers once read one character at a time
  int skips;  // SkipLine
  int lines;  // NextLines, for a few lines or for all the buffer holds
};

void PrintTo(const Reading& reading, std::ostream* out) { *out << reading.name; }

// Walks `file` and `model` side by side to the end; the first step at which
// they part is a failure.
void WalkTogether(DosTextFile& file, DosTextModel& model, const Reading& reading, std::mt19937& rng) {
  const int total = reading.chars + reading.skips + reading.lines;
  for (int step = 0; !model.AtEndOfFile() || step % 64 != 0; ++step) {
    ASSERT_EQ(file.AtEndOfFile(kHere), model.AtEndOfFile()) << "at byte " << model.at();
    ASSERT_EQ(file.AtEndOfLine(kHere), model.AtEndOfLine()) << "at byte " << model.at();
    int pick = static_cast<int>(rng() % static_cast<uint32_t>(total));
    if ((pick -= reading.chars) < 0) {
      ASSERT_EQ(file.ReadChar(kHere), model.ReadChar()) << "at byte " << model.at();
    } else if ((pick -= reading.skips) < 0) {
      file.SkipLine(kHere);
      model.SkipLine();
    } else {
      const size_t limit = rng() % 4 == 0 ? DosTextFile::kAllLines : 1 + rng() % 40;
      const DosTextFile::Lines lines = file.NextLines(limit, kHere);
      const std::string_view rest = model.Rest();
      const std::string_view got(reinterpret_cast<const char*>(lines.bytes.data()), lines.bytes.size());
      ASSERT_EQ(got.empty(), rest.empty()) << "at byte " << model.at();
      ASSERT_LE(got.size(), rest.size()) << "lines past the end at byte " << model.at();
      ASSERT_EQ(got, rest.substr(0, got.size())) << "at byte " << model.at();
      const size_t returns = static_cast<size_t>(std::count(got.begin(), got.end(), kCr));
      ASSERT_EQ(lines.shape.ends, returns) << "at byte " << model.at();
      ASSERT_LE(lines.shape.ends, limit) << "at byte " << model.at();
      std::optional<uint8_t> last;
      for (size_t i = got.size(); i-- > 0;) {
        const bool line_end = got[i] == kCr || (got[i] == kLf && i > 0 && got[i - 1] == kCr);
        if (!line_end) {
          last = static_cast<uint8_t>(got[i]);
          break;
        }
      }
      ASSERT_EQ(lines.last_character, last) << "at byte " << model.at();
      const bool ended =
          got.empty() || got.back() == kCr || (got.size() >= 2 && got.back() == kLf && got[got.size() - 2] == kCr);
      ASSERT_EQ(lines.open, !got.empty() && !ended) << "at byte " << model.at();
      // A line feed that comes after the last line end belongs to it, in
      // whichever read it comes.
      model.Advance(got.size());
      if (!got.empty() && got.back() == kCr && model.Rest().substr(0, 1) == "\n") model.Advance(1);
    }
  }
  // At the end the reader stays there, however it is asked.
  EXPECT_EQ(file.ReadChar(kHere), kEnd);
  EXPECT_TRUE(file.NextLines(DosTextFile::kAllLines, kHere).bytes.empty());
  file.SkipLine(kHere);
  EXPECT_TRUE(file.AtEndOfFile(kHere));
}

class AgainstTheModel : public ::testing::TestWithParam<Reading> {};

TEST_P(AgainstTheModel, EveryByteAndEveryLineEndAsTheRulesSay) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 12; ++round) {
    const bool ctrl_z = round % 3 != 2;
    const std::string bytes = RandomDosFile(rng, ctrl_z);
    const bool short_reads = round % 2 == 1;
    SCOPED_TRACE(::testing::Message() << "file " << round << ", " << bytes.size() << " bytes"
                                      << (ctrl_z ? ", Ctrl-Z at " + std::to_string(bytes.find(kEnd)) : "")
                                      << (short_reads ? ", short reads" : ", whole reads"));
    testing::MemoryDrive whole;
    whole.Add("T.DAT", bytes);
    ShortReadDrive partial(bytes, static_cast<uint32_t>(rng()));
    DosTextFile file(short_reads ? static_cast<Drive&>(partial) : static_cast<Drive&>(whole));
    file.Open("a:\\T.DAT", kHere);
    DosTextModel model(bytes);
    WalkTogether(file, model, GetParam(), rng);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, AgainstTheModel,
                         ::testing::Values(Reading{"CharByChar", 8, 1, 0}, Reading{"Lines", 0, 1, 8},
                                           Reading{"Mixed", 4, 2, 4}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace letter
