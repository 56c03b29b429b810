// Stand-ins for the keyboard, the display and drive A, for tests that run the
// console or the whole letter in memory.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/drive.hpp"

namespace letter::testing {

// Keys from a script. When the script runs out the reader "presses"
// Ctrl-Break, so a test that expects more input than it gave cannot hang.
class ScriptedKeyboard : public Keyboard {
 public:
  ScriptedKeyboard() = default;
  explicit ScriptedKeyboard(std::string_view typed) { Type(typed); }

  // Each byte is one key; '\r' and '\n' are Enter.
  void Type(std::string_view typed) {
    for (char c : typed) keys_.push_back(c == '\n' ? kKeyEnter : static_cast<uint8_t>(c));
  }
  void Press(Key key) { keys_.push_back(key); }

  Key ReadKey() override {
    ++reads_;
    if (keys_.empty()) return kKeyBreak;
    Key key = keys_.front();
    keys_.pop_front();
    return key;
  }

  bool Exhausted() const { return keys_.empty(); }
  int reads() const { return reads_; }

 private:
  std::deque<Key> keys_;
  int reads_ = 0;
};

// Counts how often the console showed the screen before waiting for a key,
// and keeps the screen as it stood at the last such wait.
class RecordingDisplay : public Display {
 public:
  void PresentBeforeWait(const Screen& screen, Awaiting) override {
    ++waits_;
    last_wait_ = screen;
  }
  void OfferProgress(const Screen&) override {}
  int waits() const { return waits_; }
  const Screen& last_wait() const { return last_wait_; }

 private:
  int waits_ = 0;
  Screen last_wait_;
};

// Drive A in memory. Files can be made to fail at open or after some bytes.
class MemoryDrive : public Drive {
 public:
  // Files open now, and the most that were open at once.
  struct Count {
    int now = 0;
    int most = 0;
  };

  struct Entry {
    std::string content;
    int open_error = 0;
    int read_error = 0;
    size_t fail_after = 0;  // with read_error: bytes handed out before the error
  };

  void Add(std::string name, std::string content) { files_[std::move(name)].content = std::move(content); }
  void FailOpen(std::string name, int error) { files_[std::move(name)].open_error = error; }
  void FailRead(std::string name, std::string content, size_t after, int error) {
    files_[name] = Entry{std::move(content), 0, error, after};
  }
  void SetDriveError(int error) { drive_error_ = error; }

  int Open(std::string_view name, std::unique_ptr<DriveFile>* file) override;

  const std::vector<std::string>& opened() const { return opened_; }
  int open_files() const { return open_files_->now; }
  int most_open() const { return open_files_->most; }

 private:
  std::map<std::string, Entry, std::less<>> files_;
  std::vector<std::string> opened_;
  std::shared_ptr<Count> open_files_ = std::make_shared<Count>();
  int drive_error_ = 0;
};

// Runs `work` as a user who is not root, for what root is never refused:
// in this process when it is not root, otherwise in a child that has become
// nobody. Empty when neither can be had.
std::optional<std::vector<int>> AsNonRoot(const std::function<std::vector<int>()>& work);

}  // namespace letter::testing
