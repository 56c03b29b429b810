/*
 * Serves a file from one buffer that Fill reloads once position_ catches up with filled_. Single
 * characters and whole runs of lines advance the same position_, so a caller may mix them. A
 * Ctrl-Z pulls filled_ back to itself and sets ended_, after which Fill reads no more.
 */
#include "console/data_file.hpp"

#include "console/text_scan.hpp"

namespace letter {
std::optional<std::string_view> RootName(std::string_view name) {
  if (name.size() < 4 || (name[0] != 'a' && name[0] != 'A') || name[1] != ':' || name[2] != '\\') {
    return std::nullopt;
  }
  name.remove_prefix(3);
  for (char c : name) {
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return std::nullopt;
  }
  if (name == "." || name == "..") return std::nullopt;
  return name;
}

void DosTextFile::Open(std::string_view name, Place at) {
  // Let go before the name is checked, so a failed Open leaves no file open.
  file_.reset();
  position_ = filled_ = 0;
  ended_ = false;
  feed_pending_ = false;
  const std::optional<std::string_view> root_name = RootName(name);
  if (!root_name) throw RunError(kPathNotFound, at, std::string(name));
  name_ = *root_name;
  std::unique_ptr<DriveFile> file;
  if (int error = drive_.Open(*root_name, &file); error != 0) throw RunError(error, at, name_);
  file_ = std::move(file);
}

void DosTextFile::Close(Place at) {
  if (!file_) throw RunError(kFileNotOpen, at);
  file_.reset();
  position_ = filled_ = 0;
  ended_ = false;
  feed_pending_ = false;
}

bool DosTextFile::Fill(Place at) {
  while (file_ && !ended_) {
    size_t count = 0;
    if (int error = file_->Read(buffer_.data(), buffer_.size(), &count); error != 0) {
      throw RunError(error, at, name_);
    }
    position_ = 0;
    filled_ = count;
    if (count == 0) break;
    // The line feed belongs to a return already handed out. If it is all this read brought,
    // position_ equals filled_ and the loop reads again.
    if (feed_pending_ && buffer_[0] == '\n') position_ = 1;
    feed_pending_ = false;
    if (position_ < filled_) return true;
  }
  feed_pending_ = false;
  return false;
}

DosTextFile::Lines DosTextFile::NextLines(size_t limit, Place at) {
  if (limit == 0 || (position_ == filled_ && !Fill(at))) return {};
  const uint8_t* start = buffer_.data() + position_;
  const text_scan::Lines found = text_scan::Active().find_lines(start, filled_ - position_, limit);
  if (found.ended) {
    filled_ = position_ + found.length;
    ended_ = true;
  }
  position_ += found.length;
  // Nothing stood before the Ctrl-Z; bytes.back() below needs at least one byte.
  if (found.length == 0) return {};
  const std::span<const uint8_t> bytes(start, found.length);
  const bool returned = bytes.back() == '\r';
  if (returned && position_ == filled_ && !ended_) feed_pending_ = true;
  // With a return last, or a return and its feed, the line is closed; a bare line feed leaves it
  // open.
  const bool fed = bytes.size() >= 2 && bytes.back() == '\n' && bytes[bytes.size() - 2] == '\r';
  std::optional<uint8_t> last;
  if (found.last_character < found.length) last = start[found.last_character];
  return {bytes, !returned && !fed, last, found.shape};
}

void DosTextFile::SkipLineAcrossFills(Place at) {
  for (;;) {
    int next = Peek(at);
    if (next < 0) return;
    ++position_;
    if (next == '\r') {
      // Peek may have refilled the buffer, so a line feed is found even when the return was the
      // last byte of the previous read.
      if (Peek(at) == '\n') ++position_;
      return;
    }
  }
}

}  // namespace letter
