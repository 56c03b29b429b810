#include "check/command_line.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "check/small_terminal.hpp"
#include "console/fat_drive.hpp"
#include "console/host_drive.hpp"
#include "reader/catalogue.hpp"
#include "terminal/tty_display.hpp"

namespace letter::check {
namespace {

constexpr int kLeastRows = TtyDisplay::kLeastRows;

constexpr const char* kUsageText =
    "Usage: letter-check [--quiet] [--rows N] [DRIVE]\n"
    "Shows every item of the letter from DRIVE (a folder, a diskette image or\n"
    "a floppy drive; the current folder without one) as the letter would, and\n"
    "reports what a reader would miss: files missing or unreadable, lines that\n"
    "scroll out of sight before the wait, lines of 80 columns or more, pages\n"
    "that end on a heading or hold one line, Unix or UTF-8 text, and text after\n"
    "a Ctrl-Z.\n"
    "\n"
    "  -q, --quiet   print only the number of findings\n"
    "  --rows N      also note the items a terminal of N rows (23 or more)\n"
    "                cannot show whole at a wait\n"
    "  -h, --help    print this and exit\n"
    "\n"
    "Exit status: 0 when every item is there and shows whole, 1 when something\n"
    "was found, 2 for a usage error or a drive that cannot be opened.\n";

// Drive A as a folder of the host.
class FolderDisk : public Disk {
 public:
  explicit FolderDisk(std::string folder) : folder_(std::move(folder)), drive_(folder_) {}

  Drive& drive() override { return drive_; }
  std::string NameOf(std::string_view name) override { return drive_.NameInFolder(name); }
  std::optional<std::string> PathOf(std::string_view name) override {
    const std::string file = NameOf(name);
    if (folder_ == ".") return file;
    return folder_ + (folder_.ends_with('/') ? "" : "/") + file;
  }
  std::vector<std::string> Subfolders() override {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder_, error), end; !error && entry != end;
         entry.increment(error)) {
      if (entry->is_directory(error)) names.push_back(entry->path().filename().string());
    }
    return names;
  }
  std::unique_ptr<Drive> Subfolder(const std::string& name) override {
    return std::make_unique<HostDrive>(folder_ + "/" + name);
  }

 private:
  std::string folder_;
  HostDrive drive_;
};

// Drive A as a diskette: an image file or the floppy drive itself.
class DisketteDisk : public Disk {
 public:
  explicit DisketteDisk(std::string path) : path_(path), drive_(OpenImageDrive(std::move(path))) {}

  Drive& drive() override { return *drive_; }
  std::optional<std::string> Image() override { return path_; }
  std::vector<std::string> Subfolders() override {
    std::vector<std::string> names;
    if (auto* fat = dynamic_cast<FatDrive*>(drive_.get())) fat->Subfolders(&names);
    return names;
  }
  std::unique_ptr<Drive> Subfolder(const std::string& name) override {
    auto* fat = dynamic_cast<FatDrive*>(drive_.get());
    return fat != nullptr ? fat->Subfolder(name) : nullptr;
  }

 private:
  std::string path_;
  std::unique_ptr<Drive> drive_;
};

// A terminal's height as typed: the letter needs at least its least.
std::optional<int> ParseRows(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return {};
  const int rows = std::stoi(text);
  if (rows < kLeastRows) return {};
  return rows;
}

}  // namespace

std::unique_ptr<Disk> OpenDisk(const std::string& where, std::string* error) {
  // Disk images and devices come here too once they can be read as drives.
  struct stat status;
  if (stat(where.c_str(), &status) != 0) {
    *error = where + ": " + std::strerror(errno);
    return nullptr;
  }
  if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) {
    // A diskette that cannot be read at all is the drive's fault, not a
    // finding for each of the 75 items.
    auto disk = std::make_unique<DisketteDisk>(where);
    std::unique_ptr<DriveFile> file;
    const int problem = disk->drive().Open("POOL.DAT", &file);
    if (problem != 0 && problem != kFileNotFound) {
      *error = where + ": DOS error " + std::to_string(problem) +
               (problem == kUnknownMedia ? " (not a FAT12 or FAT16 diskette)"
                : problem == kDriveNotReady ? " (no diskette)"
                                            : " (the diskette cannot be read)");
      return nullptr;
    }
    return disk;
  }
  if (!S_ISDIR(status.st_mode)) {
    *error = where + ": neither a folder nor a diskette image or drive";
    return nullptr;
  }
  const int folder = open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    *error = where + ": " + std::strerror(errno);
    return nullptr;
  }
  close(folder);
  return std::make_unique<FolderDisk>(where);
}

int CheckMain(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  bool quiet = false;
  bool options_done = false;
  std::optional<int> rows;
  std::vector<std::string> drives;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (options_done || argument.empty() || argument[0] != '-' || argument == "-") {
      drives.push_back(argument);
    } else if (argument == "--") {
      options_done = true;
    } else if (argument == "-q" || argument == "--quiet") {
      quiet = true;
    } else if (argument == "--rows" || argument.starts_with("--rows=")) {
      std::string value = argument == "--rows" ? (i + 1 < arguments.size() ? arguments[++i] : "") : argument.substr(7);
      rows = ParseRows(value);
      if (!rows) {
        err << "letter-check: --rows takes a number of rows of " << kLeastRows
            << " or more\nTry 'letter-check --help'.\n";
        return kUsage;
      }
    } else if (argument == "-h" || argument == "--help") {
      out << kUsageText;
      return kAllWhole;
    } else {
      err << "letter-check: unknown option " << argument << "\nTry 'letter-check --help'.\n";
      return kUsage;
    }
  }
  if (drives.size() > 1) {
    err << "letter-check: one drive at a time\nTry 'letter-check --help'.\n";
    return kUsage;
  }

  std::string error;
  std::unique_ptr<Disk> disk = OpenDisk(drives.empty() ? "." : drives.front(), &error);
  if (!disk) {
    err << "letter-check: cannot open the drive " << error << "\n";
    return kUsage;
  }

  std::vector<Finding> findings;
  if (quiet) {
    findings = CheckDisk(*disk);
    out << findings.size() << "\n";
  } else {
    findings = WriteReport(*disk, out);
  }
  if (rows) WriteRowsNote(ItemsCutAt(*disk, *rows), *rows, out);
  return findings.empty() ? kAllWhole : kFound;
}

}  // namespace letter::check
