// letter-check over fixture disks: the sample disk with one thing wrong, and
// what the checker must say about it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "check/check.hpp"
#include "check/command_line.hpp"
#include "console/host_drive.hpp"
#include "support/test_folder.hpp"

namespace letter::check {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Lines(int count, const std::string& prefix = "line") {
  std::string text;
  for (int i = 1; i <= count; ++i) text += prefix + " " + std::to_string(i) + "\r\n";
  return text;
}

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = Contents(entry.path());
  }
  return files;
}

// A copy of the sample disk in a folder of the test's own.
class FixtureDisk : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }

  void Reset() {
    fs::remove_all(folder_);
    fs::copy(LETTER_DISK_DIR, folder_);
  }

  // Puts `content` under `name`, in place of the file of that name in any case.
  void Put(const std::string& name, const std::string& content) {
    Remove(name);
    std::ofstream(folder_ / name, std::ios::binary) << content;
  }
  void Remove(const std::string& name) {
    for (const auto& entry : fs::directory_iterator(folder_)) {
      if (Lower(entry.path().filename().string()) == Lower(name)) fs::remove_all(entry.path());
    }
  }
  // The files of tests/fixtures/`fixture` in place of the sample disk's.
  void Overlay(const std::string& fixture) {
    for (const auto& entry : fs::directory_iterator(fs::path(LETTER_FIXTURES_DIR) / fixture)) {
      Put(entry.path().filename().string(), Contents(entry.path()));
    }
  }

  std::vector<Finding> Check() {
    std::string error;
    std::unique_ptr<Disk> disk = OpenDisk(folder_.string(), &error);
    EXPECT_NE(disk, nullptr) << error;
    return disk ? CheckDisk(*disk) : std::vector<Finding>{};
  }

  int Run(std::vector<std::string> arguments, std::string* out, std::string* err = nullptr) {
    std::ostringstream out_stream;
    std::ostringstream err_stream;
    int code = CheckMain(arguments, out_stream, err_stream);
    *out = out_stream.str();
    if (err != nullptr) *err = err_stream.str();
    return code;
  }

  testing::TestFolder scratch_{"check"};
  const fs::path& folder_ = scratch_.path();
};

struct Expected {
  Kind kind;
  std::string file;
  std::string says;  // part of what the finding says
};

void ExpectFindings(const std::vector<Finding>& found, const std::vector<Expected>& expected, const char* what) {
  std::string all;
  for (const Finding& finding : found) all += "\n  " + Describe(finding);
  ASSERT_EQ(found.size(), expected.size()) << what << ":" << all;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(found[i].kind, expected[i].kind) << what << ": " << Describe(found[i]);
    EXPECT_EQ(found[i].file, expected[i].file) << what << ": " << Describe(found[i]);
    EXPECT_NE(Describe(found[i]).find(expected[i].says), std::string::npos)
        << what << ":\n  " << Describe(found[i]) << "\nshould say\n  " << expected[i].says;
  }
}

TEST_F(FixtureDisk, TheSampleDiskShowsWholeAndIsLeftAsItWas) {
  const auto before = Snapshot(folder_);
  std::string out;
  EXPECT_EQ(Run({folder_.string()}, &out), kAllWhole);
  EXPECT_EQ(out, "All 75 items are there and show whole.\n");
  EXPECT_EQ(Snapshot(folder_), before);
}

TEST_F(FixtureDisk, EachFaultIsFoundWhereTheReaderWouldMeetIt) {
  const std::string page = Lines(22, "\"a quote\"");
  const struct {
    const char* what;
    std::function<void()> make;
    std::vector<Expected> expected;
  } cases[] = {
      {"a missing file", [&] { Remove("pool.dat"); },
       {{Kind::kCannotOpen, "pool.dat", "Wistlore, \"Pool\" (pool.dat): is missing: the letter stops there with "
                                        "\"Runtime error 002 at "}}},
      {"a folder in a file's place", [&] { Remove("dt3.dat"), fs::create_directory(folder_ / "DT3.DAT"); },
       {{Kind::kCannotOpen, "DT3.DAT", "Deep Thoughts, \"Page 3\" (DT3.DAT): cannot be opened (access denied): "
                                       "the letter stops there with \"Runtime error 005 at "}}},
      // 20 lines and the footer's 7 rows: three more than the 24 above the wait.
      {"a long story", [&] { Put("BIKES.DAT", "LITTLE BIKE\r\n" + Lines(19)); },
       {{Kind::kUnseen, "BIKES.DAT",
         "its first 3 lines scroll out of sight before the wait (17 lines show whole here)"}}},
      {"a page of thoughts one line longer than the screen", [&] { Put("in2.dat", Lines(25)); },
       {{Kind::kUnseen, "in2.dat", "its first line scrolls out of sight before the wait (24 lines show whole here)"}}},
      {"a line of 80 columns", [&] { Put("dt9.dat", "short\r\n" + std::string(80, 'x') + "\r\nshort\r\n"); },
       {{Kind::kWide, "dt9.dat", "line 2 is 80 columns wide, so the screen row below it stays empty"}}},
      {"lines longer than 80 columns",
       [&] { Put("dt9.dat", std::string(81, 'x') + "\r\nshort\r\n" + std::string(95, 'y') + "\r\n"); },
       {{Kind::kWide, "dt9.dat", "lines 1 and 3 are 80 columns or wider (up to 95)"}}},
      // Two wide lines make 25 rows of a first page, whose wait is on row 24.
      {"wide lines on a page",
       [&] { Put("you.dat", std::string(80, 'x') + "\r\n" + std::string(80, 'x') + "\r\n" + Lines(21)); },
       {{Kind::kUnseen, "you.dat", "on page 1, 1 line scrolls out of sight before the wait"},
        {Kind::kWide, "you.dat", "lines 1 and 2 are 80 columns or wider (up to 80)"}}},
      {"Unix line ends", [&] { Put("in1.dat", "one\ntwo\nthree\n"); },
       {{Kind::kUnixText, "in1.dat",
         "has Unix line ends (a line feed alone), so its lines step down the screen in a staircase; give it DOS "
         "line ends: sed 's/$/\\r/' " + (folder_ / "in1.dat").string()}}},
      {"a line feed alone among DOS line ends", [&] { Put("in1.dat", "one\r\ntwo\nthree\r\n"); },
       {{Kind::kBareLineFeed, "in1.dat",
         "has 1 line feed without a carriage return (the first at the end of line 2)"}}},
      {"UTF-8 with DOS line ends", [&] { Put("in4.dat", "na\xc3\xafve\r\ncaf\xc3\xa9\r\n"); },
       {{Kind::kUtf8, "in4.dat",
         "looks like UTF-8 text: \"\xc3\xaf\" shows as \"\xe2\x94\x9c\xc2\xbb\"; convert it: iconv -f UTF-8 -t "
         "CP437 " + (folder_ / "in4.dat").string() + " > "}}},
      {"UTF-8 from a Unix editor, with quotes code page 437 lacks",
       [&] { Put("in4.dat", "it\xe2\x80\x99s \xe2\x80\x9c" "fine\xe2\x80\x9d\ncaf\xc3\xa9\n"); },
       {{Kind::kUtf8, "in4.dat",
         "looks like UTF-8 text with Unix line ends: \"\xe2\x80\x99\" shows as \"\xce\x93\xc3\x87\xc3\x96\", and 3 "
         "characters have no glyph in code page 437; convert it: iconv -f UTF-8 -t CP437//TRANSLIT " +
             (folder_ / "in4.dat").string() + " | sed 's/$/\\r/' > "}}},
      {"code page 437 is not mistaken for UTF-8", [&] { Put("in4.dat", "Zo\x89 \xc9\xcd\xcd\xbb caf\x82\r\n"); }, {}},
      {"text after a Ctrl-Z", [&] { Put("dt5.dat", "shown\r\n\x1aNEVER SHOWN\r\n"); },
       {{Kind::kAfterCtrlZ, "dt5.dat", "has 13 bytes after the Ctrl-Z on line 2, which the letter never shows"}}},
      {"more Ctrl-Zs after the first are padding", [&] { Put("dt5.dat", "shown\r\n\x1a\x1a\x1a"); }, {}},
      {"an empty file", [&] { Put("dt6.dat", "\x1a"); },
       {{Kind::kEmpty, "dt6.dat", "holds no text: its screen stays empty"}}},
      {"a page that ends on a heading", [&] { Put("AC.DAT", page + "AMBITION\r\n" + Lines(3, "\"a quote\"")); },
       {{Kind::kHeadingAtPageEnd, "AC.DAT",
         "page 1 ends on the heading \"AMBITION\", whose text is on page 2: pad with empty lines so that the "
         "heading starts page 2"}}},
      {"a capitals line before an empty line is no heading",
       [&] { Put("AC.DAT", page + "THE END\r\n\r\n" + Lines(3, "\"a quote\"")); }, {}},
      {"a heading that ends the file heads nothing", [&] { Put("AC.DAT", page + "FIN\r\n"); }, {}},
      {"a page of one line", [&] { Put("towhom.dat", Lines(23) + "       A Friend\r\n"); },
       {{Kind::kLonePage, "towhom.dat", "page 2 holds only one line, \"A Friend\""}}},
      {"a page of empty lines", [&] { Put("towhom.dat", Lines(23) + "\r\n\r\n"); },
       {{Kind::kLonePage, "towhom.dat", "page 2 shows only empty lines"}}},
  };
  for (const auto& c : cases) {
    Reset();
    c.make();
    ExpectFindings(Check(), c.expected, c.what);
    std::string out;
    EXPECT_EQ(Run({folder_.string()}, &out), c.expected.empty() ? kAllWhole : kFound) << c.what << "\n" << out;
  }
}

// The first sample disk, whose long files the tour still reads: what the
// letter did to them is what made them move.
TEST_F(FixtureDisk, TheLongFirstVersionsAreFoundOut) {
  Overlay("long");
  ExpectFindings(Check(),
                 {{Kind::kUnseen, "NEWSPAPR.DAT", "Wistlore, \"Paper Route\" (NEWSPAPR.DAT): its first 21 lines"},
                  {Kind::kUnseen, "hideseek.dat", "its first 32 lines scroll out of sight"},
                  {Kind::kUnseen, "dt18.dat", "Deep Thoughts, \"Page 18\" (dt18.dat): its first 7 lines"},
                  {Kind::kLonePage, "towhom.dat", "page 2 holds only one line, \"A Friend\""},
                  {Kind::kHeadingAtPageEnd, "AC.DAT", "page 1 ends on the heading \"AMBITION\""}},
                 "the long fixture");
}

// A drive whose file `name` fails after `after` bytes, as a diskette taken
// out during the view would.
class FailingDisk : public Disk {
 public:
  FailingDisk(const fs::path& folder, std::string name, size_t after)
      : drive_(folder.string(), std::move(name), after) {}
  Drive& drive() override { return drive_; }

 private:
  class FailingDrive : public Drive {
   public:
    FailingDrive(std::string folder, std::string name, size_t after)
        : host_(std::move(folder)), name_(std::move(name)), after_(after) {}
    int Open(std::string_view name, std::unique_ptr<DriveFile>* file) override {
      if (int error = host_.Open(name, file); error != 0 || name != name_) return error;
      *file = std::make_unique<FailingFile>(std::move(*file), after_);
      return 0;
    }

   private:
    HostDrive host_;
    std::string name_;
    size_t after_;
  };
  class FailingFile : public DriveFile {
   public:
    FailingFile(std::unique_ptr<DriveFile> file, size_t after) : file_(std::move(file)), left_(after) {}
    int Read(uint8_t* buffer, size_t size, size_t* count) override {
      if (left_ == 0) return kGeneralFailure;
      int error = file_->Read(buffer, std::min(size, left_), count);
      left_ -= *count;
      return error;
    }

   private:
    std::unique_ptr<DriveFile> file_;
    size_t left_;
  };
  FailingDrive drive_;
};

TEST_F(FixtureDisk, AReadThatFailsIsTheLettersRunTimeError) {
  FailingDisk disk(folder_, "dreams.dat", 40);
  ExpectFindings(CheckDisk(disk),
                 {{Kind::kCannotRead, "dreams.dat",
                   "Love Poems, \"Dreams Of Passion\" (dreams.dat): cannot be read (general failure): the letter "
                   "stops there with \"Runtime error 162 at "}},
                 "a failing read");
}

TEST_F(FixtureDisk, TheCommandLine) {
  Remove("pool.dat");
  std::string out;
  std::string err;
  EXPECT_EQ(Run({"--quiet", folder_.string()}, &out), kFound);
  EXPECT_EQ(out, "1\n");
  EXPECT_EQ(Run({folder_.string()}, &out), kFound);
  EXPECT_EQ(out.substr(out.find('\n') + 1), "1 finding in 75 items.\n");
  EXPECT_EQ(out.substr(0, out.find(':')), "Wistlore, \"Pool\" (pool.dat)");

  // Drive A is the current folder when none is named, as for the letter.
  const fs::path was = fs::current_path();
  fs::current_path(folder_);
  EXPECT_EQ(Run({"-q"}, &out), kFound);
  fs::current_path(was);
  EXPECT_EQ(out, "1\n");

  for (const char* help : {"--help", "-h"}) {
    EXPECT_EQ(Run({help}, &out), kAllWhole);
    EXPECT_EQ(out.rfind("Usage: letter-check [--quiet] [DRIVE]\n", 0), 0u) << out;
    EXPECT_NE(out.find("--version"), std::string::npos) << out;
  }
  EXPECT_EQ(Run({"--version"}, &out), kAllWhole);
  EXPECT_EQ(out, "letter-check " LETTER_VERSION "\n");

  // Every complaint is one line, and what came from outside is quoted.
  const std::string folder = folder_.string();
  const std::string try_help = "; try 'letter-check --help'\n";
  const struct {
    std::vector<std::string> arguments;
    std::string complaint;
  } usage[] = {
      {{"--loud"}, "letter-check: unknown option '--loud'" + try_help},
      {{"-\x1b]0;PWNED\x07\xc2\x9b"}, "letter-check: unknown option '-\\x1B]0;PWNED\\x07\\x9B'" + try_help},
      {{folder, "b\x1b[2J"}, "letter-check: one drive at a time, but 'b\\x1B[2J' follows '" + folder + "'" + try_help},
      {{folder + "/nowhere"}, "letter-check: cannot use '" + folder + "/nowhere' as drive A: No such file or directory\n"},
      // As the letter has it: a device that holds no diskette is no drive A.
      {{"/dev/null"}, "letter-check: cannot use '/dev/null' as drive A: it is neither a folder nor a floppy image or "
                      "drive\n"},
      // A file is taken for a diskette image; a text file is none, said once.
      {{folder + "/AC.DAT"}, "letter-check: drive A (the diskette in " + folder +
                                 "/AC.DAT) holds no disk the letter can read; the letter stops at its first "
                                 "item with run-time error 157\n"},
  };
  for (const auto& c : usage) {
    EXPECT_EQ(Run(c.arguments, &out, &err), kUsage) << c.complaint;
    EXPECT_EQ(out, "") << c.complaint;
    EXPECT_EQ(err, c.complaint);
  }
}

// With two spellings of one name, the file reported on is the one the letter
// reads, and the command offered rewrites that one.
TEST_F(FixtureDisk, TheFileNamedIsTheFileTheLetterReads) {
  const std::string quotes = Contents(folder_ / "AC.DAT");
  Put("ac.dat", "\"a quote\"\n");
  std::ofstream(folder_ / "AC.DAT", std::ios::binary) << quotes;
  ExpectFindings(Check(),
                 {{Kind::kLonePage, "ac.dat", "(ac.dat): page 1 holds only one line"},
                  {Kind::kUnixText, "ac.dat", "/ac.dat.new && mv "}},
                 "two spellings");
}

}  // namespace
}  // namespace letter::check
