// Drive A as a folder of the host, found again by its path at every open.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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
  // The folder can be entered; nothing in it is looked at.
  int Ready() override;
  DriveName Name() const override { return {{}, folder_, true}; }

  // The name in the folder that Open takes for `name`; `name` itself when
  // there is none, or the folder cannot be entered.
  std::string NameInFolder(std::string_view name) const;

  // Whether any of `names` is in the folder, by the names alone: no file is
  // opened, so a look costs the letter nothing it would not read anyway.
  bool HoldsAnyOf(const std::vector<std::string_view>& names) const;

 private:
  std::string folder_;
};

}  // namespace letter
