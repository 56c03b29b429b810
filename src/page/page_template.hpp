// The page as a template: one HTML file whose drive A and title are data in
// it, so that a page for another disk is written by replacing that data, with
// no compiler. The page itself does the same in the browser for "Save as a
// letter…", from the frame it carries, so both write the same bytes.
//
// A page holds, in this order, its title, its heading, the disk block, the
// frame and the program's script. The frame is the whole page with those five
// places left as markers; it is kept in the page with "</" written "<\/", so
// that it stays inside its element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/drive.hpp"

namespace letter::page {

inline constexpr std::string_view kDefaultTitle = "A letter";

// The frame of a page: its text with the five places as markers, or nothing
// when `page` is not a page of the letter (a place missing or out of order).
std::optional<std::string> FrameOf(std::string_view page);

// The page that `frame` makes with `title` (plain text, escaped here) and
// `disk`, the block that DiskBlock builds; `script` is the program's script
// as the page carries it, also taken from the template.
std::string FillFrame(std::string_view frame, std::string_view title, std::string_view disk,
                      std::string_view script);

// The program's script as `page` carries it, empty when it has none.
std::string_view ScriptOf(std::string_view page);

// The disk block is one line per file, "name base64", after a line break.
// Base64 keeps every byte of the file as it is, at 4 characters for 3.
class DiskBlock {
 public:
  DiskBlock() : text_("\n") {}
  // A new file's line; its bytes follow in any number of Append calls.
  void BeginFile(std::string_view name);
  void Append(const uint8_t* bytes, size_t size);
  void EndFile();
  // Takes back the current file's line, for a file that could not be read
  // to its end.
  void DropFile();
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  size_t file_start_ = 0;
  // Bytes of the current file not yet encoded: base64 works in threes.
  uint8_t pending_[3] = {};
  size_t pending_size_ = 0;
};

// The letter's files on `drive`, each once, in menu order, under the name
// the letter opens it by; returns how many. A file that cannot be read to
// its end is left out: the checks say so.
int PackDisk(Drive& drive, DiskBlock* block);

// A title as the page's <title> and heading hold it: &, <, > and " escaped.
std::string EscapeHtml(std::string_view text);

// What a browser makes of a title: white space runs as one space, none at
// either end. Pages are written with the title already so, so that a page
// saved from the browser, which reads its own title back, keeps the same one.
std::string NormalTitle(std::string_view text);

}  // namespace letter::page
