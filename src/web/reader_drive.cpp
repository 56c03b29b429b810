#include "web/reader_drive.hpp"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <optional>

#include "console/fat_drive.hpp"

// The page's half of these lives in page_drive.js, on the module object. A
// read answers with the count of bytes, or -1 when the browser could not
// read the file (the page keeps why, for its status line).
EM_JS(int, FindReaderFile, (const char* name), { return Module.letterFindFile(UTF8ToString(name)); });
EM_JS(int, OpenReaderFile, (int index), { return Module.letterOpenFile(index); });
EM_JS(void, CloseReaderFile, (int handle), { Module.letterCloseFile(handle); });
EM_JS(int, TakeReaderFile, (int handle, uint8_t* buffer, int size),
      { return Module.letterTakeFile(handle, buffer, size); });
EM_ASYNC_JS(int, ReadReaderFile, (int handle, uint8_t* buffer, int size), {
  return await Module.letterReadFile(handle, buffer, size);
});
EM_JS(double, ReaderImageSize, (), { return Module.letterImageSize(); });
EM_ASYNC_JS(int, ReadReaderImage, (double offset, uint8_t* buffer, int size), {
  return await Module.letterReadImage(offset, buffer, size);
});

namespace letter {
namespace {

// The browser's reads are slower per call than a host's, so each asks for
// much: the page fills the whole buffer from its stream.
constexpr size_t kLargestRead = 1 << 22;
// What TakeReaderFile answers when the page has read nothing ahead, and a
// read must wait for the browser.
constexpr int kNothingReadAhead = -2;

class ReaderFile : public DriveFile {
 public:
  explicit ReaderFile(int handle) : handle_(handle) {}
  ~ReaderFile() override { CloseReaderFile(handle_); }

  int Read(uint8_t* buffer, size_t size, size_t* count) override {
    const int asked = static_cast<int>(size < kLargestRead ? size : kLargestRead);
    int got = TakeReaderFile(handle_, buffer, asked);
    if (got == kNothingReadAhead) got = ReadReaderFile(handle_, buffer, asked);
    if (got < 0) return kGeneralFailure;
    *count = static_cast<size_t>(got);
    return 0;
  }

 private:
  int handle_;
};

class ReaderFiles : public Drive {
 public:
  int Open(std::string_view name, std::unique_ptr<DriveFile>* file) override {
    const int index = FindReaderFile(std::string(name).c_str());
    if (index < 0) return kFileNotFound;
    *file = std::make_unique<ReaderFile>(OpenReaderFile(index));
    return 0;
  }
  DriveName Name() const override { return {"your files", {}, false}; }
};

class ReaderImage : public Sectors {
 public:
  int ReadAt(uint64_t offset, uint8_t* buffer, size_t size) override {
    while (size > 0) {
      const size_t part = size < kLargestRead ? size : kLargestRead;
      const int got = ReadReaderImage(static_cast<double>(offset), buffer, static_cast<int>(part));
      // Past the end of the medium is a failed read, as on a diskette.
      if (got != static_cast<int>(part)) return kGeneralFailure;
      offset += part;
      buffer += part;
      size -= part;
    }
    return 0;
  }
  std::optional<uint64_t> Size() override { return static_cast<uint64_t>(ReaderImageSize()); }
};

}  // namespace

std::unique_ptr<Drive> OpenReaderFiles() { return std::make_unique<ReaderFiles>(); }

std::unique_ptr<Drive> OpenReaderImage(std::string name) {
  return std::make_unique<FatDrive>(
      [](std::unique_ptr<Sectors>* sectors) {
        *sectors = std::make_unique<ReaderImage>();
        return 0;
      },
      DriveName{"the diskette image ", std::move(name), false});
}

}  // namespace letter
