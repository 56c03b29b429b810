// Drive A as a folder of the host, found again by its path at every open.
#pragma once

#include <string>

#include "console/drive.hpp"

namespace letter {

class HostDrive : public Drive {
 public:
  // `folder` is looked up anew at each open, so a folder that has gone away
  // reads as a drive with no diskette.
  explicit HostDrive(std::string folder) : folder_(std::move(folder)) {}

  // The name as written first, then in lower case, then in upper case (files
  // copied off a floppy usually are); only then the first name in the folder
  // that matches without regard to case.
  int Open(std::string_view name, std::unique_ptr<DriveFile>* file) override;
  std::string Where() const override { return folder_; }

  // The name in the folder that Open would take for `name`, by the same
  // rule; `name` itself when there is none.
  std::string NameInFolder(std::string_view name) const;

 private:
  std::string folder_;
};

}  // namespace letter
