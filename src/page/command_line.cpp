/*
 * Turns the arguments into one written page and an exit code, giving up with kNotWritten at the
 * first step that fails. PageMain settles the arguments, finds a template and takes its frame and
 * script, and makes sure the output is not that template. It then opens the drive, sees that at
 * least one of the letter's files opens there, and prints the report. WritePage comes last and
 * puts the page in place only once its bytes are stored, so a failure before that leaves an older
 * page of the same name as it was.
 */
#include "page/command_line.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "check/check.hpp"
#include "check/command_line.hpp"
#include "console/drive_at.hpp"
#include "console/outside_text.hpp"
#include "page/page_template.hpp"
#include "reader/catalogue.hpp"

#ifndef LETTER_VERSION
#error "LETTER_VERSION comes from the build's project version"
#endif
#ifndef LETTER_TEMPLATE_FROM_BINDIR
#error "LETTER_TEMPLATE_FROM_BINDIR comes from the install layout"
#endif

namespace letter::page {
namespace {

constexpr const char* kUsageText =
    "Usage: letter-page [--output FILE] [--title TEXT] [DRIVE]\n"
    "Writes the letter as one web page whose drive A is DRIVE (a folder or a\n"
    "diskette image): a single HTML file that opens in any browser, offline,\n"
    "to send to the reader. Without DRIVE it is the drive A the letter reads\n"
    "when started here: this folder if it holds any of the letter's files,\n"
    "else the sample disk the letter came with.\n"
    "\n"
    "Before writing it checks the disk as letter-check does and prints the same\n"
    "findings; the page is written all the same.\n"
    "\n"
    "  -o, --output FILE  the page to write (letter.html)\n"
    "  -t, --title TEXT   the page's title ('A letter')\n"
    "  -h, --help         print this and exit\n"
    "      --version      print the version and exit\n"
    "\n"
    "Exit status: 0 when the page is written and nothing was found, 1 when it\n"
    "is written with findings, 2 for a usage error, a drive that cannot be read\n"
    "or a page that cannot be written.\n";

constexpr const char* kTryHelp = "; try 'letter-page --help'\n";

// The installed page, beside the program as the install lays it out (also
// when it is staged elsewhere); then the build tree's own page.
std::vector<std::string> TemplatePlaces() {
  std::vector<std::string> places;
  // A place given in the environment is the only one tried, so a wrong path is reported and not
  // quietly passed over for the installed page. Set but empty counts as not given.
  if (const char* given = std::getenv("LETTER_PAGE_TEMPLATE"); given != nullptr && *given != '\0') {
    places.emplace_back(given);
    return places;
  }
  // When the program's folder is not known the list stays empty, and PageMain's complaint then
  // names no place.
  if (const std::string folder = RunningProgramFolder(); !folder.empty()) {
    places.push_back(folder + "/" + LETTER_TEMPLATE_FROM_BINDIR);
    places.push_back(folder + "/web/letter.html");
  }
  return places;
}

// Replaces what `text` held, so a place tried after another starts afresh; a file that does not
// open leaves `text` alone.
bool ReadWhole(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The page under a temporary name beside `output`, then renamed over it, so
// that a page is either whole or not there. `produce` hands the page over in
// pieces. Returns the reason it failed.
std::optional<std::string> WritePage(const std::string& output,
                                     const std::function<void(const std::function<void(std::string_view)>&)>& produce) {
  std::string temporary;
  int descriptor = -1;
  // Created as any new file is, with the umask's say over who may read it.
  for (int attempt = 0; descriptor < 0; ++attempt) {
    // In the same folder as the output, since rename works only within one file system. Process
    // 4321 writing letter.html tries letter.html.part4321-0, then letter.html.part4321-1 if that
    // name is taken.
    temporary = output + ".part" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    // O_EXCL refuses a file that is already there, so the unlink below can only be of a file made
    // here.
    descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a taken name is worth another try, and after attempts 0 to 100 that ends too. Nothing
    // has been created at this point, so there is nothing to remove.
    if (descriptor < 0 && (errno != EEXIST || attempt == 100)) return std::string(std::strerror(errno));
  }
  int failure = 0;
  // `produce` has no way to be told to stop: after a failure its later pieces come in and are
  // dropped, and the first error is the one kept.
  produce([descriptor, &failure](std::string_view piece) {
    while (failure == 0 && !piece.empty()) {
      const ssize_t n = write(descriptor, piece.data(), piece.size());
      if (n < 0 && errno == EINTR) continue;
      // A write of nothing sets no errno, so it is given EIO; going round again could loop for
      // ever.
      if (n <= 0) {
        failure = n < 0 ? errno : EIO;
        break;
      }
      // A write may take less than it was handed: of 10 bytes with 6 taken, the last 4 go round
      // again.
      piece.remove_prefix(static_cast<size_t>(n));
    }
  });
  // Before the rename, so that after a crash the output's name does not stand for bytes that never
  // reached the disk.
  if (failure == 0 && fsync(descriptor) != 0) failure = errno;
  // Closed whatever happened before; its own error counts only when there is no earlier one to
  // report.
  if (close(descriptor) != 0 && failure == 0) failure = errno;
  if (failure == 0 && rename(temporary.c_str(), output.c_str()) != 0) failure = errno;
  if (failure != 0) {
    unlink(temporary.c_str());
    return std::string(std::strerror(failure));
  }
  return std::nullopt;
}

// How many of the letter's files open on the drive, without reading them.
int FilesThatOpen(Drive& drive) {
  int count = 0;
  std::set<std::string_view> seen;
  for (const CatalogueItem& item : AllItems()) {
    std::unique_ptr<DriveFile> file;
    // A file on several rows is tried once: a repeated name fails the insert, and the drive is not
    // asked again.
    if (seen.insert(item.file_name).second && drive.Open(item.file_name, &file) == 0) ++count;
  }
  return count;
}

// Compares device and inode, so links and different spellings of one path are seen through. A path
// that does not exist is the same as nothing, which is the usual case for a new output.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace

int PageMain(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  std::string output = "letter.html";
  std::string title(kDefaultTitle);
  std::vector<std::string> drives;
  bool options_done = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" and an empty argument are taken as drives, and so is everything after "--", even
    // when it begins with a dash.
    if (options_done || argument.empty() || argument[0] != '-' || argument == "-") {
      drives.push_back(argument);
    } else if (argument == "--") {
      options_done = true;
    } else if (argument == "-h" || argument == "--help") {
      out << kUsageText;
      return kWrittenWhole;
    } else if (argument == "--version") {
      out << "letter-page " LETTER_VERSION "\n";
      return kWrittenWhole;
    } else if (argument == "-o" || argument == "--output" || argument == "-t" || argument == "--title" ||
               argument.starts_with("--output=") || argument.starts_with("--title=")) {
      // The second character is 'o' only in "-o"; the long forms have a dash there and are told
      // apart by their start.
      const bool is_output = argument[1] == 'o' || argument.starts_with("--output");
      std::string value;
      // Cut at the first '=', so "--title=a=b" gives "a=b", and "--title=" gives an empty value,
      // which is judged after the loop.
      if (const size_t equals = argument.find('='); equals != std::string::npos) {
        value = argument.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        // The next argument is the value whatever it looks like: "-o --title" names a file
        // "--title". An option given twice keeps its last value.
        value = arguments[++i];
      } else {
        err << "letter-page: " << Quoted(argument) << " needs a value" << kTryHelp;
        return kNotWritten;
      }
      (is_output ? output : title) = value;
    } else {
      err << "letter-page: unknown option " << Quoted(argument) << kTryHelp;
      return kNotWritten;
    }
  }
  // Counted after the loop, so --help or --version still answers when two drives are given.
  if (drives.size() > 1) {
    err << "letter-page: one drive at a time" << kTryHelp;
    return kNotWritten;
  }
  // Printable UTF-8 only: the title goes into the page as text.
  if (!IsPrintableText(title)) {
    err << "letter-page: the title " << Quoted(title)
        << " holds control characters or bytes that are not UTF-8; give it as plain text\n";
    return kNotWritten;
  }
  title = NormalTitle(title);
  // Tested after NormalTitle, so a title of nothing but spaces is refused as well.
  if (title.empty()) {
    err << "letter-page: the title is empty; leave --title out for '" << kDefaultTitle << "'\n";
    return kNotWritten;
  }
  if (output.empty()) {
    err << "letter-page: --output needs a file name" << kTryHelp;
    return kNotWritten;
  }

  // The template first: without it nothing can be written, and the disk need
  // not be read.
  std::string template_path;
  std::string template_text;
  const std::vector<std::string> places = TemplatePlaces();
  for (const std::string& place : places) {
    // The first place that can be read is the one used; if it turns out not to be a page of the
    // letter, the later places are not tried.
    if (ReadWhole(place, &template_text)) {
      template_path = place;
      break;
    }
  }
  if (template_path.empty()) {
    err << "letter-page: cannot find the page to write from";
    for (size_t i = 0; i < places.size(); ++i) err << (i == 0 ? " at " : " or ") << Quoted(places[i]);
    err << "; it is installed with letter once make web has built it\n";
    return kNotWritten;
  }
  const std::optional<std::string> frame = FrameOf(template_text);
  // A view into `template_text`, which must stay unchanged until the page is written.
  const std::string_view script = ScriptOf(template_text);
  if (!frame || script.empty()) {
    err << "letter-page: " << Quoted(template_path) << " is not the letter's page; install letter again\n";
    return kNotWritten;
  }
  // The rename would put the finished page over the template, and later runs would start from
  // that.
  if (SameFile(output, template_path)) {
    err << "letter-page: " << Quoted(output)
        << " is the page letter-page writes from; give another --output\n";
    return kNotWritten;
  }

  const std::string where = drives.empty() ? DefaultDriveA(".") : drives.front();
  std::string error;
  std::unique_ptr<check::Disk> disk = check::OpenDisk(where, &error);
  if (!disk) {
    err << "letter-page: " << error << "\n";
    return kNotWritten;
  }

  // Comes before the report, so a wrong folder gets this one complaint and not a list of findings.
  if (FilesThatOpen(disk->drive()) == 0) {
    err << "letter-page: " << Quoted(where) << " holds none of the letter's " << AllItems().size()
        << " files; no page written\n";
    return kNotWritten;
  }

  const std::vector<check::Finding> findings = check::WriteReport(*disk, out);

  // The files are read again as they are written, one at a time, so that
  // no more than one is held in memory.
  int files = 0;
  const std::optional<std::string> reason = WritePage(output, [&](const std::function<void(std::string_view)>& write) {
    WriteFrame(*frame, title, script, write, [&] {
      DiskBlock block;
      files = PackDisk(disk->drive(), &block, [&write](DiskBlock& done) {
        write(done.text());
        done.Clear();
      });
      write(block.text());
    });
  });
  if (reason) {
    err << "letter-page: cannot write " << Quoted(output) << ": " << *reason << "\n";
    return kNotWritten;
  }
  out << "Wrote " << OutsideText(output) << ", " << files << (files == 1 ? " file" : " files") << " on its drive A.\n";
  // Findings change nothing but the exit code: the page is already in place here.
  return findings.empty() ? kWrittenWhole : kWrittenWithFindings;
}

}  // namespace letter::page
