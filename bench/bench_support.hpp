// What the benchmarks run the letter with: keys from a script, drive A in
// memory and text that reads like the letter's own stories.
#pragma once

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/drive.hpp"

namespace letter::bench {

// Each byte is one key; when the script runs out the reader presses Ctrl-Break.
class ScriptKeyboard : public Keyboard {
 public:
  explicit ScriptKeyboard(std::string_view typed) {
    for (char c : typed) keys_.push_back(c == '\r' ? kKeyEnter : static_cast<uint8_t>(c));
  }
  Key ReadKey() override {
    if (keys_.empty()) return kKeyBreak;
    Key key = keys_.front();
    keys_.pop_front();
    return key;
  }

 private:
  std::deque<Key> keys_;
};

class NoDisplay : public Display {
 public:
  void PresentBeforeWait(const Screen&, Awaiting) override {}
  void OfferProgress(const Screen&) override {}
};

class MemoryDrive : public Drive {
 public:
  void Add(std::string name, std::shared_ptr<const std::string> content) { files_[std::move(name)] = std::move(content); }

  int Open(std::string_view name, std::unique_ptr<DriveFile>* file) override {
    auto found = files_.find(std::string(name));
    if (found == files_.end()) return kFileNotFound;
    *file = std::make_unique<File>(found->second);
    return 0;
  }

 private:
  class File : public DriveFile {
   public:
    explicit File(std::shared_ptr<const std::string> content) : content_(std::move(content)) {}
    int Read(uint8_t* buffer, size_t size, size_t* count) override {
      *count = std::min(size, content_->size() - position_);
      std::memcpy(buffer, content_->data() + position_, *count);
      position_ += *count;
      return 0;
    }

   private:
    std::shared_ptr<const std::string> content_;
    size_t position_ = 0;
  };

  std::map<std::string, std::shared_ptr<const std::string>> files_;
};

// Prose in DOS lines wrapped at 79 columns, paragraphs parted by an empty line.
inline std::string Prose(size_t bytes) {
  static const char* const kWords[] = {"the",   "a",     "and",    "of",     "to",    "in",   "was",    "paper",
                                       "route", "bike",  "pool",   "little", "would", "their", "brownie", "when",
                                       "there", "letter", "people", "climbing", "notes", "after", "water", "first"};
  std::mt19937 random(6);
  std::string text, line;
  while (text.size() < bytes) {
    for (int words = 20 + static_cast<int>(random() % 140); words > 0; --words) {
      std::string_view word = kWords[random() % std::size(kWords)];
      if (!line.empty() && line.size() + 1 + word.size() > 79) {
        text += line + "\r\n";
        line.clear();
      }
      if (!line.empty()) line += ' ';
      line += word;
    }
    text += line + ".\r\n\r\n";
    line.clear();
  }
  text.resize(bytes);
  return text;
}

}  // namespace letter::bench
