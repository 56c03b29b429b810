// letter-check over any file contents: the first byte chooses the item whose
// file holds the rest, the second how many bytes each read of the drive hands
// out. What the scan finds must not depend on how the file was read, every
// finding must be one that its kind can have, and every line of the report
// must be safe on a terminal. The same bytes as a diskette image have their
// root's folders looked into as the checker looks there for missing files:
// only the errors a diskette gives, and no file longer than the image.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "check/check.hpp"
#include "check/file_scan.hpp"
#include "console/fat_drive.hpp"
#include "console/screen.hpp"
#include "fuzz_support.hpp"
#include "reader/catalogue.hpp"
#include "support/memory_drive.hpp"

using namespace letter;

namespace {

// Hands out at most `most` bytes a read, as a slow drive would.
class ShortReads : public Drive {
 public:
  ShortReads(Drive& drive, size_t most) : drive_(drive), most_(most) {}
  int Open(std::string_view name, std::unique_ptr<DriveFile>* file) override {
    if (int error = drive_.Open(name, file); error != 0) return error;
    *file = std::make_unique<File>(std::move(*file), most_);
    return 0;
  }

 private:
  class File : public DriveFile {
   public:
    File(std::unique_ptr<DriveFile> file, size_t most) : file_(std::move(file)), most_(most) {}
    int Read(uint8_t* buffer, size_t size, size_t* count) override {
      return file_->Read(buffer, std::min(size, most_), count);
    }

   private:
    std::unique_ptr<DriveFile> file_;
    size_t most_;
  };
  Drive& drive_;
  size_t most_;
};

class FuzzDisk : public check::Disk {
 public:
  explicit FuzzDisk(Drive& drive) : drive_(drive) {}
  Drive& drive() override { return drive_; }
  std::optional<std::string> PathOf(std::string_view name) override { return "disk/" + std::string(name); }

 private:
  Drive& drive_;
};

bool SameFacts(const check::FileFacts& a, const check::FileFacts& b) {
  bool same = a.error == b.error && a.text_bytes == b.text_bytes && a.lines == b.lines &&
              a.wide_count == b.wide_count && a.widest == b.widest && a.carriage_returns == b.carriage_returns &&
              a.bare_line_feeds == b.bare_line_feeds && a.first_bare_line_feed_line == b.first_bare_line_feed_line &&
              a.utf8_characters == b.utf8_characters && a.utf8_valid == b.utf8_valid &&
              a.first_utf8 == b.first_utf8 && a.outside_cp437 == b.outside_cp437 && a.ctrl_z == b.ctrl_z &&
              a.ctrl_z_line == b.ctrl_z_line && a.bytes_after_ctrl_z == b.bytes_after_ctrl_z &&
              a.text_after_ctrl_z == b.text_after_ctrl_z && a.wide_lines.size() == b.wide_lines.size();
  for (size_t i = 0; same && i < a.wide_lines.size(); ++i) {
    same = a.wide_lines[i].line == b.wide_lines[i].line && a.wide_lines[i].columns == b.wide_lines[i].columns;
  }
  return same;
}

void CheckSafe(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    fuzz::Check(byte >= 0x20 || byte == '\n', "a C0 control in the report");
    fuzz::Check(byte != 0x7F, "DEL in the report");
    fuzz::Check(!(byte == 0xC2 && i + 1 < text.size() && static_cast<uint8_t>(text[i + 1]) < 0xA0),
                "a C1 control in the report");
  }
}

void CheckFinding(const check::Finding& finding, const check::FileFacts& facts) {
  fuzz::Check(finding.at.size() <= finding.count || finding.kind == check::Kind::kBareLineFeed,
              "more places named than counted");
  fuzz::Check(std::is_sorted(finding.at.begin(), finding.at.end()), "places out of order");
  switch (finding.kind) {
    case check::Kind::kWide:
      fuzz::Check(finding.columns >= static_cast<uint64_t>(Screen::kColumns), "a wide line narrower than the screen");
      fuzz::Check(finding.columns <= facts.text_bytes, "a line wider than the file's glyphs");
      fuzz::Check(!finding.at.empty() && finding.at.back() <= facts.lines, "a wide line past the last line");
      break;
    case check::Kind::kUnseen:
      fuzz::Check(finding.rows > 0, "nothing unseen");
      break;
    case check::Kind::kHeadingAtPageEnd:
    case check::Kind::kLonePage:
      fuzz::Check(finding.shown.size() == finding.at.size(), "a page without what it shows");
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::vector<CatalogueItem> items = AllItems();
  const CatalogueItem& item = items[data[0] % items.size()];
  const size_t most = 1 + data[1] % 64;
  testing::MemoryDrive drive;
  drive.Add(std::string(item.file_name), std::string(reinterpret_cast<const char*>(data + 2), size - 2));

  const check::FileFacts whole = check::ScanFile(drive, item.file_name);
  ShortReads short_reads(drive, most);
  const check::FileFacts pieces = check::ScanFile(short_reads, item.file_name);
  fuzz::Check(SameFacts(whole, pieces), "the scan depends on how the file was read");

  FuzzDisk disk(short_reads);
  std::ostringstream report;
  const std::vector<check::Finding> findings = check::WriteReport(disk, report);
  CheckSafe(report.str());
  for (const check::Finding& finding : findings) {
    if (finding.file == item.file_name) CheckFinding(finding, whole);
  }

  FatDrive image(std::make_unique<MemorySectors>(std::vector<uint8_t>(data, data + size)));
  std::vector<std::string> folders;
  if (image.Subfolders(&folders) != 0) return 0;
  for (size_t i = 0; i < folders.size() && i < 4; ++i) {
    // A folder whose name is no 8.3 name cannot be asked for.
    std::unique_ptr<Drive> folder = image.Subfolder(folders[i]);
    if (!folder) continue;
    for (const CatalogueItem& each : items) {
      std::unique_ptr<DriveFile> file;
      const int error = folder->Open(each.file_name, &file);
      fuzz::Check(error == 0 || error == kFileNotFound, "a folder's open failed with another error");
      if (error != 0) continue;
      const check::FileFacts facts = check::ScanFile(*folder, each.file_name);
      fuzz::Check(facts.error == 0 || facts.error == kGeneralFailure, "a folder's file failed with another error");
      fuzz::Check(facts.text_bytes + facts.bytes_after_ctrl_z <= size, "a file longer than the image");
    }
  }
  return 0;
}
