// Drive A as the data-file layer sees it: named files opened for reading.
//
// The host's folder is one implementation; tests put faults behind this
// interface and the browser build its own files.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace letter {

// DOS error numbers the drive hands back; 0 is success.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kAccessDenied = 5;
inline constexpr int kFileNotOpen = 103;
inline constexpr int kDriveNotReady = 152;
inline constexpr int kUnknownMedia = 157;
inline constexpr int kGeneralFailure = 162;

class DriveFile {
 public:
  virtual ~DriveFile() = default;
  // Up to `size` bytes into `buffer`; `*count` 0 at the end. Returns a DOS
  // error number, 0 on success.
  virtual int Read(uint8_t* buffer, size_t size, size_t* count) = 0;
};

// Drive A as a message names it: the program's own words for it, the path
// on the host that came from outside (written quoted), and whether that path
// is a folder, which a file is "in" rather than "on".
struct DriveName {
  std::string words;  // "the diskette in ", "your files"
  std::string path;
  bool folder = false;
};

class Drive {
 public:
  virtual ~Drive() = default;
  // Opens the file named `name` (an 8.3 name, no drive or folder) for
  // reading. Returns a DOS error number, 0 on success.
  virtual int Open(std::string_view name, std::unique_ptr<DriveFile>* file) = 0;
  // Reaches the medium as the first open would, without opening a file:
  // 0, or the DOS error that keeps any file from being read now. For a
  // program that reads every file anyway and would rather say it once.
  virtual int Ready() { return 0; }
  // Where drive A is, for messages; empty when there is nothing to say
  // beyond "drive A".
  virtual DriveName Name() const { return {}; }

  // What a read does when a signal interrupts its wait, before it waits
  // again: `look` looks at what the signal asked for, and ends the letter
  // (by throwing) when it asked for that, as the console does at a write.
  void WhenInterrupted(std::function<void()> look) { look_ = std::move(look); }
  void Interrupted() const {
    if (look_) look_();
  }

  // A Ctrl-C typed while a read waits sends no signal, so something must
  // interrupt that wait now and then for `look` to see the key: `wake(true)`
  // before each read asks the host for that, `wake(false)` after it stops.
  void WakeReadsWith(std::function<void(bool)> wake) { wake_ = std::move(wake); }

  // One read of the drive's, with the host waking it for as long as it lasts.
  class Reading {
   public:
    explicit Reading(const Drive& drive) : drive_(drive) { drive_.Wake(true); }
    // The read's errno is what its caller looks at next.
    ~Reading() {
      const int error = errno;
      drive_.Wake(false);
      errno = error;
    }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

   private:
    const Drive& drive_;
  };

 private:
  void Wake(bool on) const {
    if (wake_) wake_(on);
  }

  std::function<void()> look_;
  std::function<void(bool)> wake_;
};

}  // namespace letter
