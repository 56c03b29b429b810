// Drive A as a diskette: a FAT12 or FAT16 file system read from its raw
// sectors, an image file or the diskette's own device, never written.
//
// Only the root folder counts, as a DOS program naming "a:\NAME.DAT" sees it.
// Whatever the image holds, a failure is a DOS error number at the open or
// the read that meets it: no byte outside the medium is read and no chain of
// clusters is followed for ever.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/drive.hpp"

namespace letter {

// The bytes of a diskette, read at a byte offset from its start.
class Sectors {
 public:
  virtual ~Sectors() = default;
  // Exactly `size` bytes at `offset`; a read that runs past the end of the
  // medium fails. Returns a DOS error number, 0 on success.
  virtual int ReadAt(uint64_t offset, uint8_t* buffer, size_t size) = 0;
  // The medium's size in bytes, where it can be told.
  virtual std::optional<uint64_t> Size() = 0;
};

// A medium held in memory: an image a test or a fuzzer made.
class MemorySectors : public Sectors {
 public:
  explicit MemorySectors(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  int ReadAt(uint64_t offset, uint8_t* buffer, size_t size) override;
  std::optional<uint64_t> Size() override { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

class FatDrive : public Drive {
 public:
  // Hands over the medium, or returns the DOS error of why there is none.
  using Insert = std::function<int(std::unique_ptr<Sectors>*)>;

  // The medium is asked for at the first open, as a PC reads a diskette only
  // when a file on it is wanted; until one is read, every open asks again.
  explicit FatDrive(Insert insert, DriveName name = {})
      : insert_(std::move(insert)), name_(std::move(name)) {}
  explicit FatDrive(std::unique_ptr<Sectors> sectors);
  ~FatDrive() override;

  // `name` is matched without regard to case against the root folder's
  // files; hidden, system and read-only files open like any other.
  int Open(std::string_view name, std::unique_ptr<DriveFile>* file) override;
  // The medium inserted and its boot sector read, as at the first open.
  int Ready() override;
  DriveName Name() const override { return name_; }

  // The root folder's subfolders by their 8.3 names, for a program that
  // looks for files copied one folder too deep; the DOS error when the
  // medium cannot be read. The letter itself never looks there.
  int Subfolders(std::vector<std::string>* names);
  // The files of the root's subfolder `name`, as a drive of their own; null
  // when there is no such folder.
  std::unique_ptr<Drive> Subfolder(std::string_view name);

  // What a mounted medium holds; open files share it with the drive.
  struct Volume;

 private:
  int Mount();

  Insert insert_;
  DriveName name_;
  std::shared_ptr<Sectors> sectors_;
  std::shared_ptr<const Volume> volume_;
};

// Drive A from the image file or block device at `path`, opened read-only at
// the first open of a data file, never at start. Errors are those of a
// diskette drive: 152 when there is no medium (nothing at `path`, or a device
// without a diskette), 005 when it may not be read or is neither a file nor a
// block device, 157 when it is shorter than a boot sector or its boot sector
// describes no FAT12 or FAT16 volume, 162 when a read fails or a file's
// clusters run out before its size.
std::unique_ptr<Drive> OpenImageDrive(std::string path);

}  // namespace letter
