#include "check/command_line.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/host_drive.hpp"
#include "reader/catalogue.hpp"

namespace letter::check {
namespace {

constexpr const char* kUsageText =
    "Usage: letter-check [--quiet] [DRIVE]\n"
    "Shows every item of the letter from DRIVE (a folder; the current folder\n"
    "without one) as the letter would, and reports what a reader would miss:\n"
    "files missing or unreadable, lines that scroll out of sight before the\n"
    "wait, lines of 80 columns or more, pages that end on a heading or hold one\n"
    "line, Unix or UTF-8 text, and text after a Ctrl-Z.\n"
    "\n"
    "  -q, --quiet   print only the number of findings\n"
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
  std::string PathOf(std::string_view name) override {
    const std::string file = NameOf(name);
    if (folder_ == ".") return file;
    return folder_ + (folder_.ends_with('/') ? "" : "/") + file;
  }

 private:
  std::string folder_;
  HostDrive drive_;
};

}  // namespace

std::unique_ptr<Disk> OpenDisk(const std::string& where, std::string* error) {
  // Disk images and devices come here too once they can be read as drives.
  struct stat status;
  if (stat(where.c_str(), &status) != 0) {
    *error = where + ": " + std::strerror(errno);
    return nullptr;
  }
  if (!S_ISDIR(status.st_mode)) {
    *error = where + ": not a folder";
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
  std::vector<std::string> drives;
  for (const std::string& argument : arguments) {
    if (options_done || argument.empty() || argument[0] != '-' || argument == "-") {
      drives.push_back(argument);
    } else if (argument == "--") {
      options_done = true;
    } else if (argument == "-q" || argument == "--quiet") {
      quiet = true;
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

  const std::vector<Finding> findings = CheckDisk(*disk);
  if (quiet) {
    out << findings.size() << "\n";
  } else {
    for (const Finding& finding : findings) out << Describe(finding) << "\n";
    const size_t items = AllItems().size();
    if (findings.empty()) {
      out << "All " << items << " items are there and show whole.\n";
    } else {
      out << findings.size() << (findings.size() == 1 ? " finding" : " findings") << " in " << items << " items.\n";
    }
  }
  return findings.empty() ? kAllWhole : kFound;
}

}  // namespace letter::check
