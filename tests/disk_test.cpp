// The sample drive A: the files the letter's menus name, as a DOS floppy
// would hold them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "reader/catalogue.hpp"

namespace {

namespace fs = std::filesystem;

constexpr char kCtrlZ = 26;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The files on the disk, by their lower-case name.
std::map<std::string, fs::path> DiskFiles() {
  std::map<std::string, fs::path> found;
  for (const auto& entry : fs::directory_iterator(LETTER_DISK_DIR)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(entry.is_regular_file()) << name;
    const auto [it, fresh] = found.emplace(Lower(name), entry.path());
    EXPECT_TRUE(fresh) << name << " and " << it->second.filename().string()
                       << " are one name to DOS";
  }
  return found;
}

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of a file as the letter reads them: up to a Ctrl-Z, split at CR LF.
std::vector<std::string> Lines(std::string bytes) {
  bytes = bytes.substr(0, bytes.find(kCtrlZ));
  std::vector<std::string> lines;
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST(SampleDisk, HoldsExactlyTheFilesTheMenusName) {
  const auto found = DiskFiles();
  std::set<std::string> wanted;
  for (const letter::CatalogueItem& item : letter::AllItems()) wanted.insert(Lower(std::string(item.file_name)));
  ASSERT_EQ(wanted.size(), 75u);
  for (const auto& name : wanted) EXPECT_TRUE(found.contains(name)) << name << " is missing";
  for (const auto& [name, path] : found) {
    EXPECT_TRUE(wanted.contains(name)) << path.filename().string() << " is named by no menu";
  }
}

TEST(SampleDisk, FilesAreDosTextThatFitsTheScreenWidth) {
  for (const auto& [name, path] : DiskFiles()) {
    SCOPED_TRACE(path.filename().string());
    const std::string bytes = Contents(path);
    const size_t ctrl_z = bytes.find(kCtrlZ);
    if (ctrl_z != std::string::npos) {
      EXPECT_EQ(ctrl_z + 1, bytes.size()) << "bytes after the Ctrl-Z";
    }
    const std::string text = bytes.substr(0, ctrl_z);
    ASSERT_GE(text.size(), 2u) << "no text";
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "the last line has no line end";
    for (size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c == '\r') {
        EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "CR without LF at byte " << i;
      } else if (c == '\n') {
        EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "LF without CR at byte " << i;
      } else {
        // A tab or any other control byte would move the cursor on the screen.
        EXPECT_TRUE(c >= 32 && c != 127) << "control byte " << int{c} << " at byte " << i;
      }
    }
    const auto lines = Lines(bytes);
    for (size_t i = 0; i < lines.size(); ++i) {
      // A line of 80 reaches the last column and leaves an empty row below it.
      EXPECT_LT(lines[i].size(), 80u) << "line " << i + 1;
    }
  }
}

TEST(SampleDisk, PoemsShownWholeFitOnOneScreen) {
  const auto found = DiskFiles();
  for (const char* name : {"intro.dat", "why.dat"}) {
    ASSERT_TRUE(found.contains(name)) << name;
    // Shown without a page stop: the 25th row is where the reader presses Enter.
    EXPECT_LE(Lines(Contents(found.at(name))).size(), 24u) << name;
  }
}

// The rows of a file are the menu's: these look at what the letter does not,
// the way the sample disk is written.
std::string TheFile(const std::map<std::string, fs::path>& found, const letter::MenuRow& row) {
  const std::string name = Lower(std::string(row.data_file.substr(3)));
  EXPECT_TRUE(found.contains(name)) << name;
  return found.contains(name) ? Contents(found.at(name)) : std::string();
}

TEST(SampleDisk, EveryStoryOpensWithItsTitleInOneStyle) {
  const auto found = DiskFiles();
  int stories = 0;
  for (const letter::CatalogueItem& item : letter::AllItems()) {
    if (item.menu != "Wistlore") continue;
    ++stories;
    std::string title = Lower(std::string(item.row->title));
    std::transform(title.begin(), title.end(), title.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // In capitals, centred over the 68 columns the text is broken at.
    const std::string centred = std::string((68 - title.size()) / 2, ' ') + title;
    const auto lines = Lines(TheFile(found, *item.row));
    ASSERT_GE(lines.size(), 3u) << title;
    EXPECT_EQ(lines[0], centred);
    EXPECT_EQ(lines[1], "") << title;
  }
  EXPECT_EQ(stories, 12);
}

TEST(SampleDisk, PagesBreakBetweenStanzasAndTopics) {
  const auto found = DiskFiles();
  for (const letter::CatalogueItem& item : letter::AllItems()) {
    if (item.row->viewer != letter::Viewer::kPaged) continue;
    const auto lines = Lines(TheFile(found, *item.row));
    // A page ends on an empty line, or the next begins with one.
    for (size_t end = 23; end < lines.size(); end += 23) {
      EXPECT_TRUE(lines[end - 1].empty() || lines[end].empty())
          << item.row->data_file << ": a stanza or topic runs over from page " << end / 23 << " to the next: \""
          << lines[end - 1] << "\" / \"" << lines[end] << "\"";
    }
  }
}

}  // namespace
