/*
 * Turns the arguments of letter-check into the check of one drive and an exit status. CheckMain
 * reads the options first and opens the drive only when all of them make sense. OpenDisk then
 * picks a wrapper by the kind of drive it gets, a folder of the host or a diskette, so that the
 * check itself works on a Disk and need not know which it has. Reports, help and version go to
 * `out`, complaints to `err`.
 */
#include "check/command_line.hpp"

#include <cstdio>
#include <string_view>

#include <filesystem>
#include <optional>

#include "check/small_terminal.hpp"
#include "console/dos_words.hpp"
#include "console/drive_at.hpp"
#include "console/fat_drive.hpp"
#include "console/host_drive.hpp"
#include "console/outside_text.hpp"
#include "reader/catalogue.hpp"
#include "terminal/window.hpp"

#ifndef LETTER_VERSION
#error "LETTER_VERSION comes from the build's project version"
#endif

namespace letter::check {
namespace {

// The usage text has 23 typed in, so a change of this minimum has to be made there by hand.
constexpr int kLeastRows = kLeastTerminalRows;

std::string UsageText(const std::string& sample_disk) {
  return "Usage: letter-check [--quiet] [--rows N] [DRIVE]\n"
         "Shows every item of the letter from DRIVE (a folder, a diskette image or\n"
         "a floppy drive) as the letter would, and reports what a reader would miss:\n"
         "files missing or unreadable, lines that scroll out of sight before the\n"
         "wait, lines of 80 columns or more, pages that end on a heading or hold one\n"
         "line, Unix or UTF-8 text, and text after a Ctrl-Z.\n"
         "\n"
         "Without DRIVE it is the drive A the letter reads when started here: this\n"
         "folder if it holds any of the letter's files, " +
         (sample_disk.empty() ? std::string("and this folder all the same when it\nholds none.\n")
                              : "else the sample disk:\n  " + OutsideText(sample_disk) + "\n") +
         "\n"
         "  -q, --quiet    print only the number of findings\n"
         "      --rows N   also note the items a terminal of N rows (23 or more)\n"
         "                 cannot show whole at a wait\n"
         "  -h, --help     print this and exit\n"
         "      --version  print the version and exit\n"
         "\n"
         "Exit status: 0 when every item is there and shows whole, 1 when something\n"
         "was found, 2 for a usage error or a drive that cannot be read at all.\n";
}

// Ends an error message on its own line, hence the leading semicolon and the closing newline.
constexpr const char kTryHelp[] = "; try 'letter-check --help'\n";

// Drive A as a folder of the host.
class FolderDisk : public Disk {
 public:
  // Takes a HostDrive rather than a plain Drive because NameOf needs NameInFolder.
  FolderDisk(std::string folder, std::unique_ptr<HostDrive> drive)
      : folder_(std::move(folder)), drive_(std::move(drive)) {}

  Drive& drive() override { return *drive_; }
  std::string NameOf(std::string_view name) override { return drive_->NameInFolder(name); }
  // With the folder "disk" or "disk/" a file X.TXT becomes "disk/X.TXT", and with "." it stays
  // "X.TXT".
  std::optional<std::string> PathOf(std::string_view name) override {
    const std::string file = NameOf(name);
    if (folder_ == ".") return file;
    return folder_ + (folder_.ends_with('/') ? "" : "/") + file;
  }
  // Errors go to `error` instead of being thrown: a folder that cannot be opened gives an empty
  // list, and a walk that fails midway keeps the names found so far. A failed is_directory only
  // skips its entry, since increment sets `error` anew before the loop tests it.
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
  std::unique_ptr<HostDrive> drive_;
};

// Drive A as a diskette: an image file or the floppy drive itself.
class DisketteDisk : public Disk {
 public:
  DisketteDisk(std::string path, std::unique_ptr<Drive> drive) : path_(std::move(path)), drive_(std::move(drive)) {}

  Drive& drive() override { return *drive_; }
  // PathOf keeps its default of no path here, so a diskette offers only its image for mending.
  std::optional<std::string> Image() override { return path_; }
  std::vector<std::string> Subfolders() override {
    std::vector<std::string> names;
    // The drive may be of another class than FatDrive; the list then stays empty, and Subfolder
    // below returns null.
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
  // Digits only and at most five of them, so stoi can neither throw nor overflow: "99999" passes,
  // while "+25" and "000025" are refused.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return {};
  const int rows = std::stoi(text);
  if (rows < kLeastRows) return {};
  return rows;
}

}  // namespace

// Returns null and fills `error` on failure; on success `error` is left untouched.
std::unique_ptr<Disk> OpenDisk(const std::string& where, std::string* error) {
  DriveAt at = OpenDriveAt(where);
  if (!at.drive) {
    *error = "cannot use " + Quoted(where) + " as drive A: " + at.reason;
    return nullptr;
  }
  // Asked before any item is viewed, so a drive that is not ready ends in one message instead of a
  // finding for every file.
  if (const int trouble = at.drive->Ready(); trouble != 0) {
    // Padded to three digits, so 71 reads "071".
    char number[8];
    std::snprintf(number, sizeof number, "%03d", trouble);
    *error = DriveTrouble(trouble, at.drive->Name()) + "; the letter stops at its first item with run-time error " +
             number;
    return nullptr;
  }
  // A folder's files go by their own names, which the report shows.
  if (auto* folder = dynamic_cast<HostDrive*>(at.drive.get())) {
    // A unique_ptr to Drive does not convert to one to HostDrive, so ownership is handed over
    // through the raw pointer, which the new unique_ptr takes at once.
    at.drive.release();
    return std::make_unique<FolderDisk>(where, std::unique_ptr<HostDrive>(folder));
  }
  return std::make_unique<DisketteDisk>(where, std::move(at.drive));
}

// Arguments act in order: "--help --bogus" prints the help, "--bogus --help" complains.
int CheckMain(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  bool quiet = false;
  bool options_done = false;
  std::optional<int> rows;
  std::vector<std::string> drives;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // The empty test must come before argument[0]. A lone "-" counts as a drive, as does
    // everything after "--", which lets a folder's name begin with a dash.
    if (options_done || argument.empty() || argument[0] != '-' || argument == "-") {
      drives.push_back(argument);
    } else if (argument == "--") {
      options_done = true;
    } else if (argument == "-q" || argument == "--quiet") {
      quiet = true;
    } else if (argument == "--rows" || argument.starts_with("--rows=")) {
      // "--rows=" is seven characters, so "--rows=25" leaves "25". The separate form consumes the
      // next argument; when there is none, the empty value is refused by ParseRows.
      std::string value = argument == "--rows" ? (i + 1 < arguments.size() ? arguments[++i] : "") : argument.substr(7);
      rows = ParseRows(value);
      if (!rows) {
        err << "letter-check: --rows takes a number of rows of " << kLeastRows << " or more" << kTryHelp;
        return kUsage;
      }
    } else if (argument == "-h" || argument == "--help") {
      out << UsageText(SampleDisk());
      return kAllWhole;
    } else if (argument == "--version") {
      out << "letter-check " LETTER_VERSION "\n";
      return kAllWhole;
    } else {
      err << "letter-check: unknown option " << Quoted(argument) << kTryHelp;
      return kUsage;
    }
  }
  if (drives.size() > 1) {
    err << "letter-check: one drive at a time, but " << Quoted(drives[1]) << " follows " << Quoted(drives[0])
        << kTryHelp;
    return kUsage;
  }

  std::string error;
  std::unique_ptr<Disk> disk = OpenDisk(drives.empty() ? DefaultDriveA(".") : drives.front(), &error);
  if (!disk) {
    err << "letter-check: " << error << "\n";
    return kUsage;
  }

  std::vector<Finding> findings;
  if (quiet) {
    findings = CheckDisk(*disk);
    out << findings.size() << "\n";
  } else {
    findings = WriteReport(*disk, out);
  }
  // Cut items are a note and not findings, so they do not change the exit status.
  if (rows) WriteRowsNote(ItemsCutAt(*disk, *rows), *rows, out);
  return findings.empty() ? kAllWhole : kFound;
}

}  // namespace letter::check
