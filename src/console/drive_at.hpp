// What a path of the host becomes as drive A, and which drive A a program
// reads when none is named: the one rule for the letter, letter-check and
// the page.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/drive.hpp"

namespace letter {

// What a path is, as far as drive A cares; looked at with stat alone.
enum class PathKind {
  kMissing,      // cannot be looked at: nothing there, or no right to look
  kFolder,       // drive A's files are the folder's files
  kImage,        // a regular file: the raw sectors of a diskette
  kFloppyDrive,  // a block device: the diskette in that drive
  kNoDrive,      // a character device, a FIFO or a socket: it holds no diskette
                 // and could block the program or read the reader's keys
};

struct PathLook {
  PathKind kind = PathKind::kMissing;
  int error = 0;  // errno, for kMissing
};

PathLook LookAtPath(const std::string& path);

struct DriveAt {
  std::unique_ptr<Drive> drive;  // null when the path cannot be drive A
  int error = 0;                 // then the DOS error of a drive that is not there
  std::string reason;            // and why, in the host's words
};

// Drive A at `path`. Nothing is opened or listed: a drive that cannot be read
// yet still starts the letter and fails, if at all, at its first open, as a
// PC's drive would.
DriveAt OpenDriveAt(const std::string& path);

// Why drive A is where it is when no drive was named.
enum class DefaultReason {
  kHoldsFiles,  // the working folder holds some of the letter's files
  kSampleDisk,  // the disk that came with the program
  kStartedIn,   // neither: the working folder, where the letter will miss its files
};

struct DefaultDrive {
  std::string path;
  DefaultReason reason;
};

// The working folder when it holds any of `names` (looked at by name, no file
// opened), else the sample disk the program came with, else the working
// folder all the same.
DefaultDrive ChooseDefaultDrive(const std::string& working_folder, const std::vector<std::string_view>& names);

// The folder the running program's file is in; empty when the system does
// not say. What came with the program is found from there.
std::string RunningProgramFolder();

// The sample disk that came with the running program: the source tree's for
// a program run from the folder it was built in, the installed one beside an
// installed program. Empty when there is none.
std::string SampleDisk();

}  // namespace letter
