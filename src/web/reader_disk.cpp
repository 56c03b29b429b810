// What the page asks of the reader's own disk besides a run: whether a file
// is a diskette image, what letter-check would find on it, and the disk block
// of an image's files for "Save as a letter…", each with the letter's own
// FAT reader and checker. Only one call may wait for the browser at a time,
// the run's or another's: the check, which reads through the run's drive,
// runs between runs; the others are handed bytes and never wait.
#include <emscripten/emscripten.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "check/check.hpp"
#include "console/fat_drive.hpp"
#include "page/page_template.hpp"
#include "web/reader_drive.hpp"

namespace {

using letter::Drive;

// A file is named as the reader gave it, which is also all a suggested
// command can name: the page knows no folder of theirs.
EM_JS(void, ReaderFileName, (const char* name, char* out, int size), {
  stringToUTF8(Module.letterFileName(UTF8ToString(name)), out, size);
});

class ReaderDisk : public letter::check::Disk {
 public:
  ReaderDisk(std::unique_ptr<Drive> drive, bool image) : drive_(std::move(drive)), image_(image) {}
  Drive& drive() override { return *drive_; }
  std::string NameOf(std::string_view name) override {
    if (image_) return std::string(name);
    // A name the page took is a usable file name of the reader's system.
    char given[1024];
    ReaderFileName(std::string(name).c_str(), given, sizeof given);
    return given;
  }

 private:
  std::unique_ptr<Drive> drive_;
  bool image_;
};

// The first bytes of an image and its size: a read past them fails.
class StartOfImage : public letter::Sectors {
 public:
  StartOfImage(const uint8_t* start, size_t size, uint64_t file_size)
      : start_(start), size_(size), file_size_(file_size) {}
  int ReadAt(uint64_t offset, uint8_t* buffer, size_t size) override {
    if (offset > size_ || size > size_ - offset) return letter::kGeneralFailure;
    std::memcpy(buffer, start_ + offset, size);
    return 0;
  }
  std::optional<uint64_t> Size() override { return file_size_; }

 private:
  const uint8_t* start_;
  size_t size_;
  uint64_t file_size_;
};

std::unique_ptr<Drive> ReaderDrive(const char* image) {
  return *image != '\0' ? letter::OpenReaderImage(image) : letter::OpenReaderFiles();
}

}  // namespace

extern "C" {

// 0 when the reader's one file reads as a diskette, else the DOS error its
// first open meets (157 for a file that is no diskette at all); a missing
// file is no fault of the medium. The page hands over the file's first
// bytes, which hold all that an open reads of a diskette, so that the probe
// never waits for the browser and may run while the letter does.
EMSCRIPTEN_KEEPALIVE int letter_probe_image(const uint8_t* start, int size, double file_size) {
  letter::FatDrive drive(std::make_unique<StartOfImage>(start, static_cast<size_t>(size),
                                                        static_cast<uint64_t>(file_size)));
  std::unique_ptr<letter::DriveFile> file;
  const int problem = drive.Open("POOL.DAT", &file);
  return problem == letter::kFileNotFound ? 0 : problem;
}

// letter-check's findings for the reader's disk, one worded line each, after
// a first line with the count of files that are not there at all: the page
// already names those by their lists, and a disk of a few files would
// otherwise be told of seventy missing ones. `image` names the image the
// reader gave, or is empty for their files.
EMSCRIPTEN_KEEPALIVE const char* letter_check_reader(const char* image) {
  static std::string report;
  ReaderDisk disk(ReaderDrive(image), *image != '\0');
  std::string findings;
  int missing = 0;
  for (const letter::check::Finding& finding : letter::check::CheckDisk(disk)) {
    if (finding.kind == letter::check::Kind::kCannotOpen && finding.dos_error == letter::kFileNotFound) {
      ++missing;
      continue;
    }
    findings.append(letter::check::Describe(finding)).push_back('\n');
  }
  report = std::to_string(missing) + "\n" + findings;
  return report.c_str();
}

// The disk block of the letter's files in an image the page has read into
// the module, as letter-page writes it; a diskette is small.
EMSCRIPTEN_KEEPALIVE const char* letter_pack_image(const uint8_t* image, int size) {
  static letter::page::DiskBlock block;
  block = letter::page::DiskBlock();
  letter::FatDrive drive(std::make_unique<letter::MemorySectors>(std::vector<uint8_t>(image, image + size)));
  letter::page::PackDisk(drive, &block);
  return block.text().c_str();
}

}  // extern "C"
