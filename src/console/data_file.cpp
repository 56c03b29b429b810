#include "console/data_file.hpp"

namespace letter {
namespace {

// "a:\NAME.DAT" -> "NAME.DAT"; anything that is not a plain name in the root
// of drive A is a path DOS would not find.
bool RootName(std::string_view name, std::string_view* file) {
  if (name.size() < 4 || (name[0] != 'a' && name[0] != 'A') || name[1] != ':' || name[2] != '\\') {
    return false;
  }
  name.remove_prefix(3);
  for (char c : name) {
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  }
  if (name == "." || name == "..") return false;
  *file = name;
  return true;
}

}  // namespace

void DosTextFile::Open(std::string_view name, Place at) {
  file_.reset();
  position_ = filled_ = 0;
  ended_ = false;
  std::string_view root_name;
  if (!RootName(name, &root_name)) throw RunError(kPathNotFound, at, std::string(name));
  name_ = root_name;
  std::unique_ptr<DriveFile> file;
  if (int error = drive_.Open(root_name, &file); error != 0) throw RunError(error, at, name_);
  file_ = std::move(file);
}

void DosTextFile::Close(Place at) {
  if (!file_) throw RunError(kFileNotOpen, at);
  file_.reset();
  position_ = filled_ = 0;
  ended_ = false;
}

bool DosTextFile::Fill(Place at) {
  if (!file_ || ended_) return false;
  size_t count = 0;
  if (int error = file_->Read(buffer_.data(), buffer_.size(), &count); error != 0) {
    throw RunError(error, at, name_);
  }
  // Looking for the Ctrl-Z once per buffer keeps it out of every later look.
  if (const void* ctrl_z = std::memchr(buffer_.data(), kCtrlZ, count); ctrl_z != nullptr) {
    count = static_cast<size_t>(static_cast<const uint8_t*>(ctrl_z) - buffer_.data());
    ended_ = true;
  }
  position_ = 0;
  filled_ = count;
  return count > 0;
}

void DosTextFile::SkipLineAcrossFills(Place at) {
  for (;;) {
    int next = Peek(at);
    if (next < 0) return;
    ++position_;
    if (next == '\r') {
      if (Peek(at) == '\n') ++position_;
      return;
    }
  }
}

}  // namespace letter
