// The diskette drive over any image: each of the letter's names opened and
// read to its end. Every failure must be an error a diskette drive gives,
// and since no cluster is read twice and every one lies in the image, no
// file can hand out more bytes than the image holds.
#include <cstdint>
#include <memory>
#include <vector>

#include "console/fat_drive.hpp"
#include "fuzz_support.hpp"
#include "reader/catalogue.hpp"

using namespace letter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FatDrive drive(std::make_unique<MemorySectors>(std::vector<uint8_t>(data, data + size)));
  // Not a whole number of sectors, so that reads end inside clusters.
  std::vector<uint8_t> buffer(700);
  static const std::vector<CatalogueItem> items = AllItems();
  for (const CatalogueItem& item : items) {
    const std::string_view name = item.file_name;
    std::unique_ptr<DriveFile> file;
    int error = drive.Open(name, &file);
    fuzz::Check(error == 0 || error == kFileNotFound || error == kUnknownMedia || error == kGeneralFailure,
                "an open failed with an error no diskette gives");
    if (error != 0) continue;
    fuzz::Check(file != nullptr, "an open succeeded without a file");
    size_t total = 0;
    for (;;) {
      size_t count = 0;
      error = file->Read(buffer.data(), buffer.size(), &count);
      fuzz::Check(count <= buffer.size(), "a read handed out more than was asked");
      if (error != 0) {
        fuzz::Check(error == kGeneralFailure, "a read failed with an error no diskette gives");
        fuzz::Check(count == 0, "a failed read handed out bytes");
        break;
      }
      if (count == 0) break;
      total += count;
      fuzz::Check(total <= size, "a file handed out more bytes than the image holds");
    }
  }
  return 0;
}
