// Drive A as a diskette image: volumes built byte by byte here, where every
// field is under the test's control, and images made by mtools and mkfs.fat,
// which a DOS machine could have written, read like the same files in a folder.
#include "console/fat_drive.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/host_drive.hpp"
#include "reader/catalogue.hpp"
#include "reader/program.hpp"
#include "support/as_non_root.hpp"
#include "support/keyboard.hpp"
#include "support/run_letter.hpp"
#include "support/test_folder.hpp"

namespace letter {
namespace {

namespace fs = std::filesystem;

// What one file reads as through a drive: the open's error, the bytes, and
// the error that ended the reading (0: the end of the file).
struct Reading {
  int open_error = 0;
  std::string bytes;
  int read_error = 0;
};

Reading ReadAll(Drive& drive, std::string_view name, size_t chunk = 777) {
  Reading reading;
  std::unique_ptr<DriveFile> file;
  reading.open_error = drive.Open(name, &file);
  if (reading.open_error != 0) return reading;
  std::vector<uint8_t> buffer(chunk);
  for (long reads = 0; reads < 10'000'000; ++reads) {
    size_t count = 0;
    const int error = file->Read(buffer.data(), buffer.size(), &count);
    EXPECT_LE(count, chunk);
    if (error != 0) {
      EXPECT_EQ(count, 0u) << name;
      // A failure stays a failure: reading on neither hangs nor succeeds.
      EXPECT_EQ(file->Read(buffer.data(), buffer.size(), &count), error) << name;
      reading.read_error = error;
      return reading;
    }
    if (count == 0) return reading;
    reading.bytes.append(reinterpret_cast<const char*>(buffer.data()), count);
  }
  ADD_FAILURE() << name << ": the reading never ended";
  return reading;
}

// Text of `size` bytes in lines, different at every position.
std::string Text(size_t size, char seed = 'a') {
  std::string text;
  for (size_t i = 0; text.size() < size; ++i) {
    text += i % 60 == 59 ? '\r' : i % 60 == 0 && i > 0 ? '\n' : static_cast<char>('A' + (i * 7 + seed) % 26);
  }
  return text;
}

// --- Volumes built byte by byte -------------------------------------------

// A FAT12 volume of 64 sectors of 512 bytes, a cluster a sector: the boot
// sector, two tables of one sector, a root folder of 16 entries in sector 3,
// and clusters 2 to 61 from sector 4 on.
class TinyImage {
 public:
  static constexpr size_t kSector = 512;
  static constexpr uint16_t kLastCluster = 61;
  static constexpr uint16_t kEndOfChain = 0xFFF;

  TinyImage() : bytes(64 * kSector) {
    bytes[0] = 0xEB;
    bytes[1] = 0x3C;
    bytes[2] = 0x90;
    Set16(11, kSector);
    bytes[13] = 1;  // sectors per cluster
    Set16(14, 1);   // reserved sectors
    bytes[16] = 2;  // tables
    Set16(17, 16);  // root entries
    Set16(19, 64);  // sectors
    bytes[21] = 0xF8;
    Set16(22, 1);  // sectors per table
    bytes[510] = 0x55;
    bytes[511] = 0xAA;
    SetFat(0, 0xFF8);
    SetFat(1, 0xFFF);
  }

  void Set16(size_t at, uint32_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
  }
  void Set32(size_t at, uint32_t value) {
    Set16(at, value & 0xFFFF);
    Set16(at + 2, value >> 16);
  }
  // The entry for `cluster`, in both tables.
  void SetFat(uint32_t cluster, uint32_t value) {
    for (size_t table = 1; table <= 2; ++table) {
      uint8_t* at = &bytes[table * kSector + cluster + cluster / 2];
      if (cluster % 2 == 0) {
        at[0] = static_cast<uint8_t>(value);
        at[1] = static_cast<uint8_t>((at[1] & 0xF0) | (value >> 8 & 0x0F));
      } else {
        at[0] = static_cast<uint8_t>((at[0] & 0x0F) | (value & 0x0F) << 4);
        at[1] = static_cast<uint8_t>(value >> 4);
      }
    }
  }
  size_t ClusterOffset(uint32_t cluster) const { return ClusterOffsetOf(cluster); }
  static constexpr size_t ClusterOffsetOf(uint32_t cluster) { return (4 + cluster - 2) * kSector; }

  // An entry of the root folder; `name` is its eleven bytes as they stand.
  void Entry(std::string_view name, uint8_t attributes, uint32_t first_cluster, uint32_t size) {
    EntryAt(3 * kSector + 32 * root_entries_++, name, attributes, first_cluster, size);
  }
  void EntryAt(size_t at, std::string_view name, uint8_t attributes, uint32_t first_cluster, uint32_t size) {
    std::memcpy(&bytes[at], name.data(), 11);
    bytes[at + 11] = attributes;
    Set16(at + 26, first_cluster);
    Set32(at + 28, size);
  }
  // An entry left as zeros: the end of the folder.
  void EndMark() { ++root_entries_; }

  // A file whose bytes lie in `chain`, in that order, linked in the tables.
  void File(std::string_view name, const std::string& content, const std::vector<uint16_t>& chain,
            uint8_t attributes = 0x20) {
    for (size_t i = 0; i < chain.size(); ++i) {
      if (i * kSector < content.size()) {
        const std::string part = content.substr(i * kSector, kSector);
        std::memcpy(&bytes[ClusterOffset(chain[i])], part.data(), part.size());
      }
      SetFat(chain[i], i + 1 < chain.size() ? chain[i + 1] : kEndOfChain);
    }
    Entry(name, attributes, chain.empty() ? 0 : chain[0], static_cast<uint32_t>(content.size()));
  }

  std::unique_ptr<Drive> AsDrive() const { return std::make_unique<FatDrive>(std::make_unique<MemorySectors>(bytes)); }

  std::vector<uint8_t> bytes;

 private:
  int root_entries_ = 0;
};

TEST(FatImage, ReadsEachFileAlongItsChainToItsSize) {
  const struct {
    const char* what;
    std::string_view name;  // as in the folder entry
    const char* open_as;
    size_t size;
    std::vector<uint16_t> chain;
    uint8_t attributes;
  } cases[] = {
      {"fragmented, its clusters out of order", "FRAGMENTDAT", "FRAGMENT.DAT", 1900, {9, 3, 7, 4}, 0x20},
      {"exactly one cluster", "ONE     DAT", "ONE.DAT", 512, {5}, 0x20},
      {"exactly two clusters", "TWO     DAT", "TWO.DAT", 1024, {16, 17}, 0x20},
      {"empty, with no cluster", "EMPTY   DAT", "EMPTY.DAT", 0, {}, 0x20},
      {"a chain longer than its size", "SLACK   DAT", "SLACK.DAT", 600, {10, 11, 12}, 0x20},
      {"read-only, hidden and system", "HIDDEN  DAT", "hidden.dat", 100, {6}, 0x27},
  };
  TinyImage image;
  for (const auto& c : cases) image.File(c.name, Text(c.size, c.name[0]), c.chain, c.attributes);
  // The slack of a one-cluster file comes back to its own start: never read.
  image.File("LOOPSLCKDAT", Text(512), {13, 14});
  image.SetFat(14, 13);

  for (size_t chunk : {size_t{1}, size_t{512}, size_t{700}, size_t{32768}}) {
    std::unique_ptr<Drive> drive = image.AsDrive();
    for (const auto& c : cases) {
      Reading reading = ReadAll(*drive, c.open_as, chunk);
      EXPECT_EQ(reading.open_error, 0) << c.what;
      EXPECT_EQ(reading.read_error, 0) << c.what << ", read " << chunk << " bytes at a time";
      EXPECT_EQ(reading.bytes, Text(c.size, c.name[0])) << c.what << ", read " << chunk << " bytes at a time";
    }
    Reading looped = ReadAll(*drive, "LOOPSLCK.DAT", chunk);
    EXPECT_EQ(looped.read_error, 0);
    EXPECT_EQ(looped.bytes, Text(512));
  }
}

// Sectors that count the reads of the data area and fail those that touch
// one sector there.
class WatchedSectors : public Sectors {
 public:
  WatchedSectors(std::vector<uint8_t> bytes, std::vector<std::pair<uint64_t, size_t>>* reads, uint64_t bad)
      : inner_(std::move(bytes)), reads_(reads), bad_(bad) {}
  int ReadAt(uint64_t offset, uint8_t* buffer, size_t size) override {
    if (offset >= TinyImage::ClusterOffsetOf(2)) reads_->push_back({offset, size});
    if (offset <= bad_ && bad_ < offset + size) return kGeneralFailure;
    return inner_.ReadAt(offset, buffer, size);
  }
  std::optional<uint64_t> Size() override { return inner_.Size(); }

 private:
  MemorySectors inner_;
  std::vector<std::pair<uint64_t, size_t>>* reads_;
  uint64_t bad_;
};

// Clusters next to each other on the disk are one read, however the chain
// runs; a bad sector in a run still lets the clusters before it through.
TEST(FatImage, ReadsClustersThatFollowOnTheDiskInOneGo) {
  TinyImage image;
  const std::string text = Text(7 * TinyImage::kSector - 100);
  image.File("RUNS    DAT", text, {20, 21, 22, 23, 30, 31, 25});
  {
    std::vector<std::pair<uint64_t, size_t>> reads;
    FatDrive drive(std::make_unique<WatchedSectors>(image.bytes, &reads, ~uint64_t{0}));
    const Reading reading = ReadAll(drive, "RUNS.DAT", 32768);
    EXPECT_EQ(reading.bytes, text);
    EXPECT_EQ(reading.read_error, 0);
    const std::vector<std::pair<uint64_t, size_t>> runs = {
        {image.ClusterOffset(20), 4 * TinyImage::kSector},
        {image.ClusterOffset(30), 2 * TinyImage::kSector},
        {image.ClusterOffset(25), TinyImage::kSector - 100}};
    EXPECT_EQ(reads, runs);
  }
  {
    std::vector<std::pair<uint64_t, size_t>> reads;
    FatDrive drive(std::make_unique<WatchedSectors>(image.bytes, &reads, image.ClusterOffset(22) + 7));
    const Reading reading = ReadAll(drive, "RUNS.DAT", 32768);
    EXPECT_EQ(reading.bytes, text.substr(0, 2 * TinyImage::kSector));
    EXPECT_EQ(reading.read_error, kGeneralFailure);
  }
}

TEST(FatImage, FindsFilesOfTheRootFolderByTheirShortNameOnly) {
  TinyImage image;
  // Entries that look like the names asked for, but are none of the root's files.
  image.Entry("LABEL   DAT", 0x08, 0, 0);
  image.Entry("LONGNAMEDAT", 0x0F, 0, 0);
  image.Entry("SUB     DAT", 0x10, 20, 0);
  image.EntryAt(image.ClusterOffset(20), "INSIDE  DAT", 0x20, 21, 1);
  image.bytes[image.ClusterOffset(21)] = 'i';
  image.File("\xE5" "ELETED DAT", "d", {22});
  image.File("AC      DAT", "a", {23});
  image.File("lower   dat", "l", {24});  // as another system may write it
  image.File("\x05" "SCAPE  DAT", "e", {26});  // a name that begins with 0xE5
  image.EndMark();
  image.File("AFTER   DAT", "x", {25});
  std::unique_ptr<Drive> drive = image.AsDrive();

  const struct {
    const char* name;
    const char* content;  // null: not found
  } cases[] = {
      {"AC.DAT", "a"},         {"ac.dat", "a"},         {"aC.Dat", "a"},          {"LOWER.DAT", "l"},
      {"lower.dat", "l"},      {"LABEL.DAT", nullptr},  {"LONGNAME.DAT", nullptr}, {"SUB.DAT", nullptr},
      {"INSIDE.DAT", nullptr}, {"DELETED.DAT", nullptr}, {"AFTER.DAT", nullptr},   {"AC", nullptr},
      {"AC.", nullptr},        {"AC.DAT.", nullptr},    {"TOOLONGNAME.DAT", nullptr}, {"AC.DATA", nullptr},
      {"\xE5" "ELETED.DAT", nullptr}, {"A C.DAT", nullptr},  {"A*.DAT", nullptr},     {"", nullptr},
      {".DAT", nullptr},       {"\xE5" "SCAPE.DAT", "e"},
  };
  for (const auto& c : cases) {
    Reading reading = ReadAll(*drive, c.name);
    if (c.content == nullptr) {
      EXPECT_EQ(reading.open_error, kFileNotFound) << c.name;
    } else {
      EXPECT_EQ(reading.open_error, 0) << c.name;
      EXPECT_EQ(reading.bytes, c.content) << c.name;
    }
  }
}

// Every hostile volume ends with a DOS error, at the open for what is wrong
// with the volume and at the read that reaches what is wrong with a file,
// after the bytes before it.
TEST(FatImage, HostileImagesEndWithTheirDosError) {
  const struct {
    const char* what;
    std::function<void(TinyImage&)> make;
    int open_error;
    size_t read_before_error;
    int read_error;
  } cases[] = {
      {"a chain that loops", [](TinyImage& i) { i.File("FILE    DAT", Text(1536), {2, 3}); i.SetFat(3, 2); },
       0, 1024, kGeneralFailure},
      {"a cluster that leads to itself", [](TinyImage& i) { i.File("FILE    DAT", Text(1024), {2}); i.SetFat(2, 2); },
       0, 512, kGeneralFailure},
      {"a chain that points outside the table",
       [](TinyImage& i) { i.File("FILE    DAT", Text(1024), {2}); i.SetFat(2, 0xF00); }, 0, 512, kGeneralFailure},
      {"a chain that points one past the last cluster",
       [](TinyImage& i) { i.File("FILE    DAT", Text(1024), {2}); i.SetFat(2, TinyImage::kLastCluster + 1); }, 0,
       512, kGeneralFailure},
      {"a free cluster in the chain", [](TinyImage& i) { i.File("FILE    DAT", Text(1024), {2}); i.SetFat(2, 0); },
       0, 512, kGeneralFailure},
      {"a reserved cluster in the chain",
       [](TinyImage& i) { i.File("FILE    DAT", Text(1024), {2}); i.SetFat(2, 1); }, 0, 512, kGeneralFailure},
      {"a bad cluster in the chain", [](TinyImage& i) { i.File("FILE    DAT", Text(1024), {2}); i.SetFat(2, 0xFF7); },
       0, 512, kGeneralFailure},
      {"a chain that ends before the size",
       [](TinyImage& i) {
         i.File("FILE    DAT", Text(1500), {2, 3});
       },
       0, 1024, kGeneralFailure},
      {"a size beyond every cluster of the volume",
       [](TinyImage& i) {
         std::vector<uint16_t> all;
         for (uint16_t c = 2; c <= TinyImage::kLastCluster; ++c) all.push_back(c);
         i.File("FILE    DAT", Text(60 * 512), all);
         i.Set32(3 * TinyImage::kSector + 28, 0xFFFFFFFF);
       },
       0, 60 * 512, kGeneralFailure},
      {"a size with no cluster", [](TinyImage& i) { i.Entry("FILE    DAT", 0x20, 0, 10); }, 0, 0, kGeneralFailure},
      {"a first cluster beyond the volume", [](TinyImage& i) { i.Entry("FILE    DAT", 0x20, 4000, 10); }, 0, 0,
       kGeneralFailure},
      {"sectors per cluster of 0", [](TinyImage& i) { i.bytes[13] = 0; }, kUnknownMedia, 0, 0},
      {"sectors per cluster of 3", [](TinyImage& i) { i.bytes[13] = 3; }, kUnknownMedia, 0, 0},
      {"a sector size of 100", [](TinyImage& i) { i.Set16(11, 100); }, kUnknownMedia, 0, 0},
      {"no parameters and a media byte of no known diskette", [](TinyImage& i) { i.Set16(11, 0); }, kUnknownMedia, 0,
       0},
      {"no reserved sector", [](TinyImage& i) { i.Set16(14, 0); }, kUnknownMedia, 0, 0},
      {"no table", [](TinyImage& i) { i.bytes[16] = 0; }, kUnknownMedia, 0, 0},
      {"no root entries, as FAT32 has", [](TinyImage& i) { i.Set16(17, 0); }, kUnknownMedia, 0, 0},
      {"a root folder beyond the volume", [](TinyImage& i) { i.Set16(17, 0xFFF0); }, kUnknownMedia, 0, 0},
      {"fewer sectors than the system area", [](TinyImage& i) { i.Set16(19, 4); }, kUnknownMedia, 0, 0},
      {"a table too small for its clusters", [](TinyImage& i) { i.Set16(19, 2000); }, kUnknownMedia, 0, 0},
      {"a FAT32 number of clusters", [](TinyImage& i) { i.Set16(19, 0); i.Set32(32, 70000); i.Set16(22, 300); },
       kUnknownMedia, 0, 0},
      // Shorter than a boot sector: no diskette at all, not a failed read.
      {"an empty image", [](TinyImage& i) { i.bytes.clear(); }, kUnknownMedia, 0, 0},
      {"an image of six bytes", [](TinyImage& i) { i.bytes.resize(6); }, kUnknownMedia, 0, 0},
      {"an image a byte short of a sector", [](TinyImage& i) { i.bytes.resize(511); }, kUnknownMedia, 0, 0},
      {"an image that ends in the table", [](TinyImage& i) { i.bytes.resize(600); }, kGeneralFailure, 0, 0},
      {"an image that ends before its root folder", [](TinyImage& i) { i.bytes.resize(3 * 512 + 100); },
       kGeneralFailure, 0, 0},
      {"an image that ends inside the file",
       [](TinyImage& i) {
         i.File("FILE    DAT", Text(1024), {2, 3});
         i.bytes.resize(i.ClusterOffset(3));
       },
       0, 512, kGeneralFailure},
      {"zeros only", [](TinyImage& i) { std::fill(i.bytes.begin(), i.bytes.end(), 0); }, kUnknownMedia, 0, 0},
  };
  for (const auto& c : cases) {
    for (size_t chunk : {size_t{1}, size_t{700}, size_t{32768}}) {
      TinyImage image;
      c.make(image);
      std::unique_ptr<Drive> drive = image.AsDrive();
      Reading reading = ReadAll(*drive, "FILE.DAT", chunk);
      EXPECT_EQ(reading.open_error, c.open_error) << c.what;
      EXPECT_EQ(reading.bytes.size(), c.read_before_error) << c.what << ", read " << chunk << " bytes at a time";
      EXPECT_EQ(reading.read_error, c.read_error) << c.what << ", read " << chunk << " bytes at a time";
      // What came before the fault is the file's own.
      EXPECT_EQ(reading.bytes, Text(reading.bytes.size())) << c.what;
      // A volume that could not be read is asked for again at the next open.
      if (c.open_error != 0) {
        EXPECT_EQ(ReadAll(*drive, "FILE.DAT").open_error, c.open_error) << c.what;
      }
    }
  }
}

// --- Images and devices by their path ---------------------------------------

class ImageFolder : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream(folder_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           static_cast<std::streamsize>(bytes.size()));
  }

  testing::TestFolder scratch_{"fat"};
  const fs::path& folder_ = scratch_.path();
};

TEST_F(ImageFolder, TheImageIsOpenedAtTheFirstOpenOfAFile) {
  TinyImage image;
  image.File("AC      DAT", "quotes", {2});
  std::unique_ptr<Drive> drive = OpenImageDrive(Path("late.img"));
  // No diskette yet: the drive is not ready, and asks again at the next open.
  EXPECT_EQ(ReadAll(*drive, "AC.DAT").open_error, kDriveNotReady);
  Write("late.img", image.bytes);
  EXPECT_EQ(ReadAll(*drive, "AC.DAT").bytes, "quotes");
  // Once read, the diskette stays in the drive: the path is not looked at again.
  fs::remove(Path("late.img"));
  EXPECT_EQ(ReadAll(*drive, "ac.dat").bytes, "quotes");
}

TEST_F(ImageFolder, AFileShorterThanABootSectorHoldsNoDiskette) {
  Write("six.img", {'h', 'e', 'l', 'l', 'o', '\n'});
  Write("empty.img", {});
  for (const char* name : {"six.img", "empty.img"}) {
    std::unique_ptr<Drive> drive = OpenImageDrive(Path(name));
    EXPECT_EQ(ReadAll(*drive, "AC.DAT").open_error, kUnknownMedia) << name;
  }
}

TEST_F(ImageFolder, WhatIsNoImageIsRefusedWithoutWaiting) {
  ASSERT_EQ(mkfifo(Path("fifo.img").c_str(), 0600), 0);
  fs::create_directory(Path("folder.img"));
  const struct {
    const char* path;
    int error;
  } cases[] = {
      {"missing.img", kDriveNotReady},
      {"missing/inside.img", kDriveNotReady},
      {"fifo.img", kAccessDenied},  // and no wait for a writer
      {"folder.img", kAccessDenied},
  };
  for (const auto& c : cases) {
    std::unique_ptr<Drive> drive = OpenImageDrive(Path(c.path));
    EXPECT_EQ(ReadAll(*drive, "AC.DAT").open_error, c.error) << c.path;
  }
  for (const char* device : {"/dev/null", "/dev/zero"}) {
    std::unique_ptr<Drive> drive = OpenImageDrive(device);
    EXPECT_EQ(ReadAll(*drive, "AC.DAT").open_error, kAccessDenied) << device;
  }
}

TEST_F(ImageFolder, AnUnreadableImageIsAccessDenied) {
  Write("secret.img", TinyImage().bytes);
  fs::permissions(Path("secret.img"), fs::perms::none);
  // Entered by anyone, so that the image's own mode is what refuses.
  fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const std::optional<std::vector<int>> results = testing::AsNonRoot(
      folder_, [&] { return std::vector<int>{ReadAll(*OpenImageDrive("secret.img"), "AC.DAT").open_error}; });
  if (!results) GTEST_SKIP() << "root reads every file, and there is no other user to run as here";
  EXPECT_EQ(*results, std::vector<int>{kAccessDenied});
}

// --- Images made by the tools a DOS user has ---------------------------------

// The path of `tool` on PATH or in the system folders, where mkfs.fat lives
// for those not root; empty when it is not installed.
std::string FindTool(const std::string& tool) {
  std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  path += ":/usr/sbin:/sbin";
  std::stringstream folders(path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && access((folder + "/" + tool).c_str(), X_OK) == 0) return folder + "/" + tool;
  }
  return "";
}

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> Bytes(const fs::path& path) {
  const std::string text = Contents(path);
  return {text.begin(), text.end()};
}

// Drive A as the letter opens it, with the names it asked for.
class NamesOpened : public Drive {
 public:
  explicit NamesOpened(Drive& drive) : drive_(drive) {}
  int Open(std::string_view name, std::unique_ptr<DriveFile>* file) override {
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    names.insert(upper);
    return drive_.Open(name, file);
  }
  std::set<std::string> names;

 private:
  Drive& drive_;
};

struct LetterRun {
  Ending ending;
  std::vector<Screen> screens;  // at each wait, then the last
  std::set<std::string> opened;
};

LetterRun RunLetter(Drive& drive, const std::string& typed) {
  testing::ScriptedKeyboard keys(std::string(testing::kPastIntroduction) + typed);
  testing::RecordingDisplay display(testing::RecordingDisplay::Keep::kEveryWait);
  NamesOpened names(drive);
  const testing::LetterRun run = testing::RunLetter(keys, display, names);
  std::vector<Screen> screens = display.every_wait();
  screens.push_back(run.screen);
  return {run.ending, screens, names.names};
}

bool SameScreen(const Screen& a, const Screen& b) {
  if (a.CursorRow() != b.CursorRow() || a.CursorColumn() != b.CursorColumn()) return false;
  for (int row = 0; row < Screen::kRows; ++row) {
    for (int column = 0; column < Screen::kColumns; ++column) {
      if (!(a.At(row, column) == b.At(row, column))) return false;
    }
  }
  return true;
}

void ExpectSameRuns(const LetterRun& folder, const LetterRun& image, const std::string& what) {
  EXPECT_EQ(image.ending.exit_code, folder.ending.exit_code) << what;
  EXPECT_EQ(image.opened, folder.opened) << what;
  ASSERT_EQ(image.screens.size(), folder.screens.size()) << what;
  for (size_t i = 0; i < folder.screens.size(); ++i) {
    ASSERT_TRUE(SameScreen(image.screens[i], folder.screens[i]))
        << what << ", screen " << i << " from the image:\n"
        << ScreenText(image.screens[i]) << "\nfrom the folder:\n"
        << ScreenText(folder.screens[i]);
  }
}

// Enough Enters for the longest view; a menu passes over the rest.
const std::string kEnters(20, '\r');

// Every item of every section, then 99.
std::string Tour() {
  std::string typed;
  auto items = [&](const std::string& before, int count) {
    for (int item = 1; item <= count; ++item) typed += before + std::to_string(item) + "\r" + kEnters;
  };
  // A story a visit of the stories.
  items("1\r", 12);
  typed += "2\r";
  items("1\r", 18);
  items("2\r", 7);
  typed += "22\r3\r";
  items("1\r", 19);
  items("2\r", 11);
  typed += "3\r4\r";
  items("", 8);
  return typed + "100\r99\r";
}

class MadeImages : public ImageFolder {
 protected:
  void SetUp() override {
    ImageFolder::SetUp();
    mformat_ = FindTool("mformat");
    mcopy_ = FindTool("mcopy");
    mmd_ = FindTool("mmd");
    if (mformat_.empty() || mcopy_.empty() || mmd_.empty()) GTEST_SKIP() << "mtools is not installed";
  }
  // Runs a tool; the test stops if it fails.
  void Tool(const std::string& command) const {
    const std::string line = "MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null " + command + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0) << command;
  }
  // A diskette of `kilobytes` with every file of `from` copied in its root.
  void Format(const std::string& image, int kilobytes, const std::string& label = "") const {
    Tool(mformat_ + " -f " + std::to_string(kilobytes) + " -C -i " + Path(image) +
         (label.empty() ? "" : " -v " + label) + " ::");
  }
  void CopyFolder(const std::string& image, const fs::path& from) const {
    std::string files;
    for (const auto& entry : fs::directory_iterator(from)) files += " '" + entry.path().string() + "'";
    Tool(mcopy_ + " -i " + Path(image) + files + " ::");
  }
  void Copy(const std::string& image, const fs::path& file, const std::string& as) const {
    Tool(mcopy_ + " -i " + Path(image) + " '" + file.string() + "' '::" + as + "'");
  }
  // The first cluster of the root entry named `name` (eleven bytes).
  static uint16_t FirstCluster(const std::vector<uint8_t>& image, std::string_view name) {
    const uint32_t sector = image[11] | image[12] << 8;
    const uint32_t root = sector * ((image[14] | image[15] << 8) + image[16] * (image[22] | image[23] << 8));
    for (size_t at = root; at + 32 <= image.size(); at += 32) {
      if (std::memcmp(&image[at], name.data(), 11) == 0) {
        return static_cast<uint16_t>(image[at + 26] | image[at + 27] << 8);
      }
    }
    return 0;
  }

  std::string mformat_;
  std::string mcopy_;
  std::string mmd_;
};

TEST_F(MadeImages, EveryDisketteSizeReadsWithItsBootSectorAndByItsMediaByte) {
  const fs::path long_file = folder_ / "long.txt";
  const fs::path short_file = folder_ / "short.txt";
  std::ofstream(long_file, std::ios::binary) << Text(5000);
  std::ofstream(short_file, std::ios::binary) << "short\r\n";
  for (int kilobytes : {160, 180, 320, 360, 720, 1200, 1440, 2880}) {
    const std::string what = std::to_string(kilobytes) + " KB";
    const std::string name = std::to_string(kilobytes) + ".img";
    Format(name, kilobytes);
    Copy(name, short_file, "SHORT.DAT");
    Copy(name, long_file, "LONG.DAT");
    auto expect_files = [&](const std::string& path, const std::string& how) {
      std::unique_ptr<Drive> drive = OpenImageDrive(path);
      EXPECT_EQ(ReadAll(*drive, "long.dat").bytes, Text(5000)) << what << how;
      EXPECT_EQ(ReadAll(*drive, "SHORT.DAT").bytes, "short\r\n") << what << how;
    };
    expect_files(Path(name), "");

    // Without the boot sector's parameters, as the first diskettes were
    // written, the table's media byte tells the diskette.
    std::vector<uint8_t> bare = Bytes(Path(name));
    std::fill(bare.begin() + 11, bare.begin() + 36, 0);
    Write("bare-" + name, bare);
    expect_files(Path("bare-" + name), " without its parameters");

    // A media byte that two sizes share tells nothing on a medium of
    // another size.
    if (bare[512] == 0xF9 || bare[512] == 0xF0) {
      bare.resize(bare.size() + 512);
      Write("padded-" + name, bare);
      EXPECT_EQ(ReadAll(*OpenImageDrive(Path("padded-" + name)), "SHORT.DAT").open_error, kUnknownMedia) << what;
    }
  }
}

TEST_F(MadeImages, TheSampleDiskReadsAndShowsAsTheSameFilesInAFolder) {
  Format("disk.img", 1440, "LETTER");
  CopyFolder("disk.img", LETTER_DISK_DIR);
  const std::string image_bytes = Contents(Path("disk.img"));
  std::vector<std::pair<std::string, std::string>> images = {{"a 1.44 MB diskette", "disk.img"}};
  if (std::string mkfs = FindTool("mkfs.fat"); !mkfs.empty()) {
    Tool(mkfs + " -F 16 -s 1 -C " + Path("fat16.img") + " 8192");
    CopyFolder("fat16.img", LETTER_DISK_DIR);
    Tool(mkfs + " -F 12 -S 2048 -s 1 -r 256 -C " + Path("big-sectors.img") + " 1440");
    CopyFolder("big-sectors.img", LETTER_DISK_DIR);
    images.push_back({"an 8 MB FAT16 volume", "fat16.img"});
    images.push_back({"sectors of 2048 bytes", "big-sectors.img"});
  } else {
    ADD_FAILURE() << "mkfs.fat (dosfstools) is not installed";
  }

  HostDrive folder(LETTER_DISK_DIR);
  const LetterRun by_folder = RunLetter(folder, Tour());
  EXPECT_EQ(by_folder.ending.exit_code, 0);
  for (const CatalogueItem& item : AllItems()) {
    const std::string_view name = item.file_name;
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(by_folder.opened.count(upper), 1u) << "the tour reaches " << name;
  }
  for (const auto& [what, image] : images) {
    std::unique_ptr<Drive> drive = OpenImageDrive(Path(image));
    for (const CatalogueItem& item : AllItems()) {
      const std::string_view name = item.file_name;
      Reading from_image = ReadAll(*drive, name);
      Reading from_folder = ReadAll(folder, name);
      EXPECT_EQ(from_image.open_error, 0) << what << ": " << name;
      EXPECT_EQ(from_image.read_error, 0) << what << ": " << name;
      EXPECT_EQ(from_image.bytes, from_folder.bytes) << what << ": " << name;
    }
    ExpectSameRuns(by_folder, RunLetter(*drive, Tour()), what);
  }
  EXPECT_EQ(Contents(Path("disk.img")), image_bytes) << "nothing is written to the image";

  // A chain broken in the FAT16 table: the story shows up to the break,
  // then the report of a read error.
  if (images.size() > 1) {
    std::vector<uint8_t> broken = Bytes(Path("fat16.img"));
    const uint16_t first = FirstCluster(broken, "NEWSPAPRDAT");
    ASSERT_GE(first, 2);
    const size_t fat = 512 * (broken[14] | broken[15] << 8);
    broken[fat + 2 * first] = static_cast<uint8_t>(first);
    broken[fat + 2 * first + 1] = static_cast<uint8_t>(first >> 8);
    Write("broken.img", broken);
    Reading reading = ReadAll(*OpenImageDrive(Path("broken.img")), "NEWSPAPR.DAT");
    EXPECT_EQ(reading.read_error, kGeneralFailure);
    EXPECT_EQ(reading.bytes, Contents(fs::path(LETTER_DISK_DIR) / "NEWSPAPR.DAT").substr(0, 512));
    LetterRun run = RunLetter(*OpenImageDrive(Path("broken.img")), "1\r1\r" + kEnters);
    EXPECT_EQ(run.ending.exit_code, kGeneralFailure);
    EXPECT_NE(ScreenText(run.screens.back()).find("Runtime error 162 at "), std::string::npos);
  }
}

TEST_F(MadeImages, FixtureFilesShowAsTheSameFilesInAFolder) {
  // The folder as drive A, and the same root files on a diskette that also
  // holds a label, a long name and a subfolder.
  const fs::path files = folder_ / "files";
  fs::create_directory(files);
  auto write = [&](const std::string& name, const std::string& content) {
    std::ofstream(files / name, std::ios::binary) << content;
  };
  write("NEWSPAPR.DAT", Text(512));                                  // exactly one cluster
  write("PIMMODAR.DAT", "");                                         // empty
  write("HIDESEEK.DAT", Text(30000, 'h'));                           // many clusters
  write("BIKES.DAT", "before\r\n\x1a" + std::string(2000, 'z'));     // a Ctrl-Z, then what is never read
  write("BROWNIE.DAT", std::string(1024, '\r'));                     // two clusters of line ends
  Format("fixture.img", 1440, "FIXTURE");
  CopyFolder("fixture.img", files);
  const fs::path outside = folder_ / "outside.dat";
  std::ofstream(outside, std::ios::binary) << "not in the root\r\n";
  Copy("fixture.img", outside, "Arm wrestling.dat");  // a long name: its short name is another
  Tool(mmd_ + " -i " + Path("fixture.img") + " ::SUB");
  Copy("fixture.img", outside, "SUB/BABYSIT.DAT");

  // Stories 1 to 4 and 7, then 6, which neither drive has by that name.
  std::string typed;
  for (const char* story : {"1", "2", "3", "4", "7", "6"}) typed += "1\r" + std::string(story) + "\r" + kEnters;
  HostDrive folder(files.string());
  const LetterRun by_folder = RunLetter(folder, typed);
  EXPECT_EQ(by_folder.ending.exit_code, kFileNotFound);
  std::unique_ptr<Drive> image = OpenImageDrive(Path("fixture.img"));
  ExpectSameRuns(by_folder, RunLetter(*image, typed), "fixture files");
  EXPECT_EQ(ReadAll(*image, "BABYSIT.DAT").open_error, kFileNotFound);
  EXPECT_EQ(ReadAll(*image, "FIXTURE.DAT").open_error, kFileNotFound);
}

}  // namespace
}  // namespace letter
