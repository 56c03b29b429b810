#include "console/data_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "console/host_drive.hpp"
#include "support/as_non_root.hpp"
#include "support/memory_drive.hpp"
#include "support/test_folder.hpp"

namespace letter {
namespace {

using testing::MemoryDrive;

constexpr Place kHere{1, 2};

// Reads the file as the viewers do: characters up to each line end, then past it.
std::string Lines(DosTextFile& file) {
  std::string seen;
  while (!file.AtEndOfFile(kHere)) {
    while (!file.AtEndOfLine(kHere)) seen += static_cast<char>(file.ReadChar(kHere));
    file.SkipLine(kHere);
    seen += '|';
  }
  return seen;
}

TEST(DataFile, ReadsDosLines) {
  const struct {
    std::string content;
    std::string lines;
  } cases[] = {
      {"", ""},
      {"\x1a", ""},
      {"\x1a" "after", ""},
      {"\r\n", "|"},
      {"one\r\ntwo\r\n", "one|two|"},
      {"no end", "no end|"},
      {"a\nb\r\n", "a\nb|"},          // a line feed alone is a character
      {"a\r\n\nb\r\n", "a|\nb|"},     // only one line feed belongs to the line end
      {"a\rb\r", "a|b|"},             // a carriage return alone ends a line
      {"cut\x1ahidden\r\n", "cut|"},  // nothing after Ctrl-Z is read
  };
  for (const auto& c : cases) {
    MemoryDrive drive;
    drive.Add("T.DAT", c.content);
    DosTextFile file(drive);
    file.Open("a:\\T.DAT", kHere);
    EXPECT_EQ(Lines(file), c.lines) << "content " << ::testing::PrintToString(c.content);
    EXPECT_EQ(file.ReadChar(kHere), kCtrlZ);  // and stays at the end
    EXPECT_TRUE(file.AtEndOfFile(kHere));
  }
}

TEST(DataFile, ReadsAcrossBufferRefills) {
  std::string content;
  for (int i = 0; i < 20000; ++i) content += "line " + std::to_string(i) + "\r\n";
  MemoryDrive drive;
  drive.Add("BIG.DAT", content);
  DosTextFile file(drive);
  file.Open("a:\\BIG.DAT", kHere);
  int lines = 0;
  std::string last;
  while (!file.AtEndOfFile(kHere)) {
    last.clear();
    while (!file.AtEndOfLine(kHere)) last += static_cast<char>(file.ReadChar(kHere));
    file.SkipLine(kHere);
    ++lines;
  }
  EXPECT_EQ(lines, 20000);
  EXPECT_EQ(last, "line 19999");
}

TEST(DataFile, OpeningReleasesThePreviousFile) {
  MemoryDrive drive;
  drive.Add("A.DAT", "a");
  drive.Add("B.DAT", "b");
  DosTextFile file(drive);
  for (int i = 0; i < 5; ++i) {
    file.Open(i % 2 ? "a:\\A.DAT" : "a:\\B.DAT", kHere);
    EXPECT_EQ(drive.open_files(), 1);
  }
  EXPECT_EQ(file.ReadChar(kHere), 'b');  // the last one opened
  file.Close(kHere);
  EXPECT_EQ(drive.open_files(), 0);
  EXPECT_FALSE(file.IsOpen());
}

TEST(DataFile, ErrorsCarryTheDosNumberAndThePlace) {
  MemoryDrive drive;
  drive.FailRead("BAD.DAT", "abc", 2, kGeneralFailure);
  DosTextFile file(drive);
  auto code_of = [](auto action) {
    try {
      action();
    } catch (const RunError& error) {
      EXPECT_EQ(error.place().segment, 7);
      return error.code();
    }
    return 0;
  };
  EXPECT_EQ(code_of([&] { file.Close(Place{7, 1}); }), kFileNotOpen);
  EXPECT_EQ(code_of([&] { file.Open("a:\\MISSING.DAT", Place{7, 1}); }), kFileNotFound);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(code_of([&] { file.Open("b:\\BAD.DAT", Place{7, 1}); }), kPathNotFound);
  EXPECT_EQ(code_of([&] { file.Open("a:\\..\\BAD.DAT", Place{7, 1}); }), kPathNotFound);
  file.Open("a:\\BAD.DAT", kHere);
  EXPECT_EQ(file.ReadChar(kHere), 'a');
  EXPECT_EQ(file.ReadChar(kHere), 'b');
  EXPECT_EQ(code_of([&] { file.AtEndOfFile(Place{7, 3}); }), kGeneralFailure);
}

// --- Drive A as a host folder ---------------------------------------------

class HostFolder : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& content) {
    std::ofstream(folder_ / name, std::ios::binary) << content;
  }
  // The DOS error of opening `name` on `drive` (the test's folder unless
  // given), or the file's first byte as a negative number.
  int Open(const std::string& name, const std::string& drive_path = "") {
    HostDrive drive(drive_path.empty() ? folder_.string() : drive_path);
    DosTextFile file(drive);
    try {
      file.Open("a:\\" + name, kHere);
    } catch (const RunError& error) {
      return error.code();
    }
    return -file.ReadChar(kHere);
  }

  testing::TestFolder scratch_{"drive"};
  const std::filesystem::path& folder_ = scratch_.path();
};

TEST_F(HostFolder, FindsNamesWithoutRegardToCaseExactMatchFirst) {
  Write("AC.DAT", "U");
  Write("ac.dat", "l");
  Write("Ac.Dat", "m");
  Write("NEWSPAPR.DAT", "N");
  Write("Pool.Dat", "p");
  Write("DT1.DAT", "1");
  Write("dT1.dat", "2");
  EXPECT_EQ(Open("Ac.Dat"), -'m');  // as written
  EXPECT_EQ(Open("AC.dat"), -'l');  // then in lower case
  EXPECT_EQ(Open("ac.dat"), -'l');
  EXPECT_EQ(Open("AC.DAT"), -'U');
  EXPECT_EQ(Open("newspapr.dat"), -'N');  // then in upper case
  EXPECT_EQ(Open("POOL.dat"), -'p');      // then the first match of the listing
  EXPECT_EQ(Open("dt1.DAT"), -'1');
  EXPECT_EQ(Open("Dt1.dat"), -'1');
}

// What letter-check names and offers to rewrite is the file the letter reads.
TEST_F(HostFolder, TheNameInTheFolderIsTheFileThatOpens) {
  Write("ac.dat", "l");
  Write("AC.DAT", "U");
  Write("Pool.Dat", "p");
  Write("DT1.DAT", "1");
  Write("dT1.dat", "2");
  HostDrive drive(folder_.string());
  const struct {
    const char* name;
    const char* in_folder;
  } cases[] = {
      {"AC.dat", "ac.dat"},      // lower case before upper, though "AC.DAT" sorts first
      {"AC.DAT", "AC.DAT"},
      {"pool.dat", "Pool.Dat"},  // only a listing finds it
      {"Dt1.dat", "DT1.DAT"},    // the listing's first in byte order
      {"MISSING.DAT", "MISSING.DAT"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(drive.NameInFolder(c.name), c.in_folder) << c.name;
    if (std::filesystem::exists(folder_ / c.in_folder)) {
      std::ifstream in(folder_ / c.in_folder);
      EXPECT_EQ(Open(c.name), -in.get()) << c.name;
    }
  }
  // A folder that cannot be listed still names what it can open.
  std::filesystem::permissions(folder_, std::filesystem::perms(0311));
  const std::optional<std::vector<int>> named = testing::AsNonRoot(folder_, [&] {
    return std::vector<int>{drive.NameInFolder("AC.dat") == "ac.dat", drive.NameInFolder("pool.dat") == "pool.dat"};
  });
  if (named) {
    EXPECT_EQ(*named, (std::vector<int>{1, 1}));
  }
}

TEST_F(HostFolder, AFolderThatCanBeEnteredButNotListedOpensTheNamesItHolds) {
  Write("NEWSPAPR.DAT", "N");
  Write("ac.dat", "a");
  Write("Pool.Dat", "p");
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_write | std::filesystem::perms::owner_exec |
                                            std::filesystem::perms::group_exec | std::filesystem::perms::others_exec);
  const std::vector<std::string> names = {"NEWSPAPR.DAT", "newspapr.dat", "ac.dat", "AC.DAT", "Ac.Dat",
                                          "Pool.Dat",     "pool.dat",     "MISSING.DAT"};
  const std::optional<std::vector<int>> results = testing::AsNonRoot(folder_, [&] {
    std::vector<int> opened;
    for (const std::string& name : names) opened.push_back(Open(name, "."));
    return opened;
  });
  if (!results) GTEST_SKIP() << "no user but root to run as here";
  // Only a listing could find "pool.dat" as "Pool.Dat".
  const std::vector<int> expected = {-'N', -'N', -'a', -'a', -'a', -'p', kFileNotFound, kFileNotFound};
  EXPECT_EQ(*results, expected);
}

TEST_F(HostFolder, MapsHostFailuresToDosNumbers) {
  Write("PLAIN.DAT", "p");
  std::filesystem::create_directory(folder_ / "FOLDER.DAT");
  ASSERT_EQ(mkfifo((folder_ / "FIFO.DAT").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", folder_ / "DEVICE.DAT");
  std::filesystem::create_symlink("/dev/tty", folder_ / "TTY.DAT");
  std::filesystem::create_symlink("NOWHERE.DAT", folder_ / "DANGLING.DAT");
  EXPECT_EQ(Open("PLAIN.DAT"), -'p');
  EXPECT_EQ(Open("MISSING.DAT"), kFileNotFound);
  EXPECT_EQ(Open("DANGLING.DAT"), kFileNotFound);
  EXPECT_EQ(Open("FOLDER.DAT"), kAccessDenied);
  EXPECT_EQ(Open("FIFO.DAT"), kAccessDenied);  // and it does not hang waiting for a writer
  EXPECT_EQ(Open("DEVICE.DAT"), kAccessDenied);
  EXPECT_EQ(Open("TTY.DAT"), kAccessDenied);
}

TEST_F(HostFolder, UnreadableFileIsAccessDenied) {
  Write("SECRET.DAT", "s");
  std::filesystem::permissions(folder_ / "SECRET.DAT", std::filesystem::perms::none);
  // Entered by anyone, so that the file's own mode is what refuses.
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                            std::filesystem::perms::others_exec);
  const std::optional<std::vector<int>> results =
      testing::AsNonRoot(folder_, [&] { return std::vector<int>{Open("SECRET.DAT", ".")}; });
  if (!results) GTEST_SKIP() << "root reads every file, and there is no other user to run as here";
  EXPECT_EQ(*results, std::vector<int>{kAccessDenied});
}

TEST_F(HostFolder, AFolderThatWentAwayIsADriveNotReady) {
  Write("PLAIN.DAT", "p");
  HostDrive drive(folder_.string());
  DosTextFile file(drive);
  file.Open("a:\\PLAIN.DAT", kHere);
  std::filesystem::remove_all(folder_);
  EXPECT_EQ(file.ReadChar(kHere), 'p');  // what is open stays readable
  try {
    file.Open("a:\\PLAIN.DAT", kHere);
    FAIL();
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), kDriveNotReady);
  }
}

TEST_F(HostFolder, AFileThatShrinksWhileReadEndsEarly) {
  Write("SHRINK.DAT", std::string(100000, 'x'));
  HostDrive drive(folder_.string());
  DosTextFile file(drive);
  file.Open("a:\\SHRINK.DAT", kHere);
  EXPECT_EQ(file.ReadChar(kHere), 'x');
  std::filesystem::resize_file(folder_ / "SHRINK.DAT", 10);
  size_t read = 1;
  while (!file.AtEndOfFile(kHere)) {
    file.ReadChar(kHere);
    ++read;
  }
  EXPECT_LE(read, 100000u);
  EXPECT_GE(read, 10u);
}

}  // namespace
}  // namespace letter
