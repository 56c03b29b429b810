#include "console/dos_words.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/outside_text.hpp"

namespace letter {
namespace {

// A sentence with at most one piece from outside in it, the one piece that
// may be cut to make the sentence fit.
struct Words {
  std::string before;
  std::string outside;  // quoted already
  std::string after;
};

Words operator+(Words words, const std::string& more) {
  if (words.outside.empty()) {
    words.before += words.after + more;
    words.after.clear();
  } else {
    words.after += more;
  }
  return words;
}

Words operator+(const std::string& less, Words words) {
  words.before.insert(0, less);
  return words;
}

// "drive A (/home/ann/disk)", "drive A (the diskette in /x.img)", "drive A".
Words DriveNoun(const DriveName& drive) {
  if (drive.words.empty() && drive.path.empty()) return {"drive A", "", ""};
  return {"drive A (" + drive.words, OutsideText(drive.path), ")"};
}

// Where a file of drive A is: "in /home/ann/disk", "on drive A (...)".
Words InDrive(const DriveName& drive) {
  if (drive.folder) return {"in ", OutsideText(drive.path), ""};
  return "on " + DriveNoun(drive);
}

const char* TroublePhrase(int code) {
  switch (code) {
    case kDriveNotReady:
      return " cannot be reached";
    case kUnknownMedia:
      return " holds no disk the letter can read";
    case kAccessDenied:
      return " may not be read";
    default:
      return " cannot be read: the drive reported an error";
  }
}

// The bytes of the unit of quoted text at `at`: an escape whole, or one
// character with its continuation bytes.
size_t UnitAt(std::string_view text, size_t at) {
  if (text[at] == '\\' && at + 1 < text.size()) return text[at + 1] == 'x' && at + 3 < text.size() ? 4 : 2;
  size_t length = 1;
  while (at + length < text.size() && (static_cast<uint8_t>(text[at + length]) & 0xC0) == 0x80) ++length;
  return length;
}

std::vector<std::string_view> Units(std::string_view text) {
  std::vector<std::string_view> units;
  for (size_t at = 0; at < text.size();) {
    const size_t length = UnitAt(text, at);
    units.push_back(text.substr(at, length));
    at += length;
  }
  return units;
}

std::string Fit(const Words& words, size_t width) {
  const size_t fixed = Columns(words.before) + Columns(words.after);
  const size_t room = width > fixed ? width - fixed : 0;
  return words.before + CutInMiddle(words.outside, room) + words.after;
}

size_t ColumnsOf(const Words& words) {
  return Columns(words.before) + Columns(words.outside) + Columns(words.after);
}

}  // namespace

std::string DosErrorName(int code) {
  switch (code) {
    case kFileNotFound:
      return "file not found";
    case kPathNotFound:
      return "path not found";
    case kAccessDenied:
      return "access denied";
    case kFileNotOpen:
      return "file not open";
    case kNotANumber:
      return "invalid numeric format";
    case kDriveNotReady:
      return "drive not ready";
    case kUnknownMedia:
      return "unknown media";
    case kGeneralFailure:
      return "general failure";
    default:
      return "DOS error " + std::to_string(code);
  }
}

std::string DriveTrouble(int code, const DriveName& drive) {
  const Words words = DriveNoun(drive) + TroublePhrase(code);
  return words.before + words.outside + words.after;
}

namespace {

// What the reader can do about it, from the long way of saying it to the
// short; each with the least of the piece from outside it is worth cutting
// that piece to.
struct Advice {
  std::string said;
  size_t least_outside;
};

// The error in words, and what to do about it. `checker` joins the advice
// where listing every file would help.
Words Say(const RunError& error, const DriveName& drive, std::string_view checker, std::vector<Advice>* advice) {
  // File names come from the letter's own tables, but a test or another
  // front end may hand any; they are quoted all the same.
  const std::string name = OutsideText(error.subject());
  const std::string command(checker);
  auto check = [&] {
    if (command.empty()) return;
    // The long advice is not worth a path that says little; the short one
    // is, since it says what to do.
    *advice = {{"; " + command + " lists every file the letter looks for", 24},
               {"; " + command + " lists every file", 0}};
  };
  advice->clear();
  switch (error.code()) {
    case kFileNotFound:
      check();
      return name + " is not " + InDrive(drive);
    case kPathNotFound:
      return {name + " is not a plain file name in the root of drive A", "", ""};
    case kAccessDenied:
      check();
      return name + " " + InDrive(drive) + ": permission denied, or not a plain file";
    case kDriveNotReady:
      return DriveNoun(drive) + " cannot be reached to open " + name;
    case kUnknownMedia:
      return DriveNoun(drive) + TroublePhrase(kUnknownMedia);
    case kGeneralFailure:
      check();
      return "reading " + name + " " + InDrive(drive) + " failed";
    case kFileNotOpen:
      return {"a data file was closed that was not open", "", ""};
    case kNotANumber:
      *advice = {{": a menu takes a number such as 3, then Enter", 12}, {": a menu takes a number", 0}};
      // What the reader typed, as the PC showed it.
      return {"\"", OutsideCp437Text(error.subject()), "\" is not a whole number"};
    default:
      return "DOS error " + std::to_string(error.code()) + (name.empty() ? "" : " with " + name) + " " +
             InDrive(drive);
  }
}

// `words` in `width` columns, with the longest advice that fits; nullopt
// when the piece from outside would be cut to less than `least` columns.
std::optional<std::string> FitWith(const Words& words, const std::vector<Advice>& advice, size_t width,
                                   size_t least) {
  auto room = [&](const Words& whole) {
    const size_t fixed = ColumnsOf(whole) - Columns(whole.outside);
    return width > fixed ? width - fixed : 0;
  };
  const size_t wanted = std::min(least, Columns(words.outside));
  for (const Advice& form : advice) {
    const Words advised = words + form.said;
    if (width == std::string::npos || ColumnsOf(advised) <= width) return Fit(advised, width);
    if (room(advised) >= std::max(wanted, std::min(form.least_outside, Columns(words.outside)))) {
      return Fit(advised, width);
    }
  }
  if (width == std::string::npos || room(words) >= wanted) return Fit(words, width);
  return std::nullopt;
}

}  // namespace

std::string ExplainRunError(const RunError& error, const DriveName& drive, std::string_view checker,
                            size_t width) {
  // A path cut shorter than this says too little: the drive's own words go
  // first, then the advice.
  constexpr size_t kLeastOutside = 16;
  std::vector<Advice> advice;
  const Words words = Say(error, drive, checker, &advice);
  if (std::optional<std::string> said = FitWith(words, advice, width, kLeastOutside)) return *said;
  if (!drive.words.empty()) {
    const Words plain = Say(error, DriveName{{}, drive.path, drive.folder}, checker, &advice);
    if (std::optional<std::string> said = FitWith(plain, advice, width, kLeastOutside)) return *said;
    return Fit(plain, width);
  }
  return Fit(words, width);
}

size_t Columns(std::string_view text) {
  size_t columns = 0;
  for (char c : text) {
    if ((static_cast<uint8_t>(c) & 0xC0) != 0x80) ++columns;
  }
  return columns;
}

std::string CutInMiddle(std::string_view text, size_t columns) {
  const std::vector<std::string_view> units = Units(text);
  auto width = [](std::string_view unit) { return unit.size() > 1 && unit[0] == '\\' ? unit.size() : size_t{1}; };
  size_t total = 0;
  for (std::string_view unit : units) total += width(unit);
  if (total <= columns) return std::string(text);
  if (columns == 0) return {};
  // The ellipsis takes one column; the head gets the odd one, since the
  // start of a path says where it is.
  const size_t keep = columns - 1;
  size_t head_room = keep - keep / 2;
  size_t tail_room = keep / 2;
  std::string head;
  size_t first = 0;
  for (; first < units.size() && width(units[first]) <= head_room; ++first) {
    head += units[first];
    head_room -= width(units[first]);
  }
  tail_room += head_room;  // what the head could not use
  size_t last = units.size();
  while (last > first && width(units[last - 1]) <= tail_room) {
    --last;
    tail_room -= width(units[last]);
  }
  std::string tail;
  for (size_t i = last; i < units.size(); ++i) tail += units[i];
  return head + "\xE2\x80\xA6" + tail;
}

}  // namespace letter
