/*
 * Takes a finished page apart into a frame and a script, and fills a frame to make a page again.
 * FrameOf and ScriptOf walk the places of kPlaces in the same order, each search going on from the
 * last. FillFrame swaps the markers for text in one pass and puts an escaped copy of the frame
 * into the page, so the result can serve as a template in its turn. PackDisk builds the disk block
 * file by file: BeginFile, an Append for each chunk read, then EndFile, or DropFile when a read
 * fails.
 */
#include "page/page_template.hpp"

#include <array>
#include <memory>
#include <set>
#include <vector>

#include "reader/catalogue.hpp"

namespace letter::page {
namespace {

// FillFrame searches for the start these markers share, "{{{ LETTER_", so a new marker must begin
// with it too.
constexpr std::string_view kTitleMark = "{{{ LETTER_TITLE }}}";
constexpr std::string_view kHeadingMark = "{{{ LETTER_HEADING }}}";
constexpr std::string_view kDiskMark = "{{{ LETTER_DISK }}}";
constexpr std::string_view kFrameMark = "{{{ LETTER_FRAME }}}";
constexpr std::string_view kScriptMark = "{{{ LETTER_SCRIPT }}}";

// Where each place of a page begins and ends, as the opening tag and the
// closing tag around it; each is searched for after the one before.
struct Place {
  std::string_view open;
  std::string_view close;
  std::string_view mark;
};
// In the order the page holds them. The script must stay last, as ScriptOf skips all the others
// and reads the last; its bare "<script>" does not match the two opening tags that carry
// attributes.
constexpr std::array<Place, 5> kPlaces = {{
    {"<title>", "</title>", kTitleMark},
    {"<h1 id=\"title\" class=\"unseen\">", "</h1>", kHeadingMark},
    {"<script type=\"text/plain\" id=\"letter-disk\">", "</script>", kDiskMark},
    {"<script type=\"text/plain\" id=\"letter-frame\">", "</script>", kFrameMark},
    {"<script>", "</script>", kScriptMark},
}};

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void EncodeThree(const uint8_t* in, size_t size, std::string* out) {
  // `size` is 1 to 3, and missing bytes count as zero bits. The 24 bits are cut into four sixes:
  // the single byte 0x41 gives 16 and 16, then two pads, "QQ==".
  const uint32_t word = (uint32_t{in[0]} << 16) | (size > 1 ? uint32_t{in[1]} << 8 : 0) | (size > 2 ? in[2] : 0);
  out->push_back(kBase64[(word >> 18) & 63]);
  out->push_back(kBase64[(word >> 12) & 63]);
  out->push_back(size > 1 ? kBase64[(word >> 6) & 63] : '=');
  out->push_back(size > 2 ? kBase64[word & 63] : '=');
}

// The frame as its element holds it: nothing in it may close the element.
std::string Escaped(std::string_view frame) {
  std::string out;
  out.reserve(frame.size() + 64);
  for (size_t i = 0; i < frame.size(); ++i) {
    out.push_back(frame[i]);
    // "</h1>" becomes "<\/h1>"; a '<' before anything else, or at the very end, stays as it is.
    if (frame[i] == '<' && i + 1 < frame.size() && frame[i + 1] == '/') out.push_back('\\');
  }
  return out;
}

}  // namespace

std::optional<std::string> FrameOf(std::string_view page) {
  std::string frame;
  size_t at = 0;
  for (const Place& place : kPlaces) {
    const size_t open = page.find(place.open, at);
    if (open == std::string_view::npos) return std::nullopt;
    const size_t inside = open + place.open.size();
    const size_t close = page.find(place.close, inside);
    if (close == std::string_view::npos) return std::nullopt;
    // Copies up to and including the opening tag, then the marker in place of the old contents.
    // The closing tag goes with the next stretch: "<title>Hi</title>" gives "<title>{{{
    // LETTER_TITLE }}}", then "</title>".
    frame.append(page.substr(at, inside - at)).append(place.mark);
    at = close;
  }
  frame.append(page.substr(at));
  // The frame's own "<\/" could not be told from an escaped "</".
  if (frame.find("<\\/") != std::string::npos) return std::nullopt;
  return frame;
}

// The result points into `page` and is good only as long as that text is. An empty script and a
// missing one look the same to the caller.
std::string_view ScriptOf(std::string_view page) {
  size_t at = 0;
  for (size_t i = 0; i + 1 < kPlaces.size(); ++i) {
    at = page.find(kPlaces[i].open, at);
    if (at == std::string_view::npos) return {};
    at = page.find(kPlaces[i].close, at);
    if (at == std::string_view::npos) return {};
  }
  const size_t open = page.find(kPlaces.back().open, at);
  if (open == std::string_view::npos) return {};
  const size_t inside = open + kPlaces.back().open.size();
  const size_t close = page.find(kPlaces.back().close, inside);
  if (close == std::string_view::npos) return {};
  return page.substr(inside, close - inside);
}

std::string FillFrame(std::string_view frame, std::string_view title, std::string_view disk,
                      std::string_view script) {
  const std::string escaped_title = EscapeHtml(title);
  // Made from the frame with its markers still in it, so the page carries an unfilled copy of
  // itself.
  const std::string escaped_frame = Escaped(frame);
  std::string page;
  page.reserve(frame.size() * 2 + disk.size() + script.size());
  // One pass: nothing filled in is looked at again for markers.
  size_t at = 0;
  while (true) {
    const size_t mark = frame.find("{{{ LETTER_", at);
    if (mark == std::string_view::npos) break;
    std::string_view with;
    size_t length = 0;
    const std::pair<std::string_view, std::string_view> fills[] = {
        {kTitleMark, escaped_title}, {kHeadingMark, escaped_title}, {kDiskMark, disk},
        {kFrameMark, escaped_frame}, {kScriptMark, script}};
    for (const auto& [marker, text] : fills) {
      if (frame.substr(mark, marker.size()) == marker) {
        with = text;
        length = marker.size();
      }
    }
    // Looks like a marker but is none of the five: it stays as text, and the search goes on one
    // character later so that it cannot stop here again.
    if (length == 0) {
      page.append(frame.substr(at, mark + 1 - at));
      at = mark + 1;
      continue;
    }
    page.append(frame.substr(at, mark - at)).append(with);
    at = mark + length;
  }
  page.append(frame.substr(at));
  return page;
}

void DiskBlock::BeginFile(std::string_view name) {
  // Where DropFile cuts the text back to.
  file_start_ = text_.size();
  text_.append(name).push_back(' ');
  pending_size_ = 0;
}

void DiskBlock::Append(const uint8_t* bytes, size_t size) {
  // Chunks need not come in threes. With 4 bytes and then 5, the first call encodes 3 and keeps 1;
  // the second adds 2 to that, encodes them, and then encodes the last 3.
  size_t i = 0;
  while (pending_size_ > 0 && pending_size_ < 3 && i < size) pending_[pending_size_++] = bytes[i++];
  if (pending_size_ == 3) {
    EncodeThree(pending_, 3, &text_);
    pending_size_ = 0;
  }
  text_.reserve(text_.size() + (size - i) / 3 * 4 + 4);
  for (; i + 3 <= size; i += 3) EncodeThree(bytes + i, 3, &text_);
  while (i < size) pending_[pending_size_++] = bytes[i++];
}

void DiskBlock::EndFile() {
  // Padding may stand only at the end of a file, so one or two leftover bytes wait until here. An
  // empty file is its name and a space.
  if (pending_size_ > 0) EncodeThree(pending_, pending_size_, &text_);
  pending_size_ = 0;
  text_.push_back('\n');
}

void DiskBlock::DropFile() {
  // The lines of earlier files stay; only what came since BeginFile goes.
  text_.resize(file_start_);
  pending_size_ = 0;
}

int PackDisk(Drive& drive, DiskBlock* block) {
  std::set<std::string_view> seen;
  int files = 0;
  std::vector<uint8_t> buffer(1 << 16);
  for (const CatalogueItem& item : AllItems()) {
    // A file on several rows is packed at its first; the name is noted before the open, so one
    // that fails is not tried again.
    if (!seen.insert(item.file_name).second) continue;
    std::unique_ptr<DriveFile> file;
    if (drive.Open(item.file_name, &file) != 0) continue;
    block->BeginFile(item.file_name);
    bool whole = true;
    while (true) {
      size_t count = 0;
      // An error and the end are told apart: a nonzero result drops the file, while success with
      // no bytes completes it.
      if (file->Read(buffer.data(), buffer.size(), &count) != 0) {
        whole = false;
        break;
      }
      if (count == 0) break;
      block->Append(buffer.data(), count);
    }
    if (whole) {
      block->EndFile();
      ++files;
    } else {
      block->DropFile();
    }
  }
  return files;
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string NormalTitle(std::string_view text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      // A space is only noted here and written before the next character, so those at the end
      // never come out and those at the start are not noted: "  My \t letter " gives "My letter".
      space = !out.empty();
      continue;
    }
    if (space) out.push_back(' ');
    space = false;
    out.push_back(c);
  }
  return out;
}

}  // namespace letter::page
