// The page as a template: the disk block's bytes, the frame a page is cut
// into and filled from again, and what a title may do to it.
#include "page/page_template.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace letter::page {
namespace {

constexpr char kPage[] =
    "<!doctype html><title>A letter</title><body><h1 id=\"title\" class=\"unseen\">A letter</h1>"
    "<p>a</p><script type=\"text/plain\" id=\"letter-disk\">\nx.dat eA==\n</script>"
    "<script type=\"text/plain\" id=\"letter-frame\">old</script>\n<script>var s = 1;</script></body>";

std::string Block(const std::vector<std::vector<uint8_t>>& appends) {
  DiskBlock block;
  block.BeginFile("a.dat");
  for (const std::vector<uint8_t>& bytes : appends) block.Append(bytes.data(), bytes.size());
  block.EndFile();
  return block.text();
}

// Base64 of every length around its threes, in one piece and split across
// reads at every place, as a file comes in reads of any size.
TEST(DiskBlock, EncodesEveryByteWhateverTheReads) {
  const std::vector<std::pair<std::vector<uint8_t>, std::string>> cases = {
      {{}, ""}, {{'M'}, "TQ=="}, {{'M', 'a'}, "TWE="}, {{'M', 'a', 'n'}, "TWFu"},
      {{0x00, 0xFF, 0x1A, '\r', '\n'}, "AP8aDQo="}, {{0xFB, 0xFF, 0xBF}, "+/+/"},
  };
  for (const auto& [bytes, encoded] : cases) {
    EXPECT_EQ(Block({bytes}), "\na.dat " + encoded + "\n");
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
      const std::vector<uint8_t> first(bytes.begin(), bytes.begin() + cut), second(bytes.begin() + cut, bytes.end());
      EXPECT_EQ(Block({first, {}, second}), "\na.dat " + encoded + "\n") << cut;
    }
  }
}

TEST(DiskBlock, DropsAFileThatCouldNotBeReadWhole) {
  DiskBlock block;
  block.BeginFile("a.dat");
  const uint8_t bytes[] = {'a', 'b', 'c', 'd'};
  block.Append(bytes, 4);
  block.EndFile();
  block.BeginFile("b.dat");
  block.Append(bytes, 2);
  block.DropFile();
  block.BeginFile("c.dat");
  block.Append(bytes, 1);
  block.EndFile();
  EXPECT_EQ(block.text(), "\na.dat YWJjZA==\nc.dat YQ==\n");
}

TEST(Frame, APageFilledAgainFromItsFrameIsThePage) {
  const auto frame = FrameOf(kPage);
  ASSERT_TRUE(frame);
  const std::string page = FillFrame(*frame, "A letter", "\nx.dat eA==\n", ScriptOf(kPage));
  // The frame element now holds the frame itself, "</" written "<\/".
  EXPECT_NE(page.find("id=\"letter-frame\"><!doctype html><title>{{{ LETTER_TITLE }}}<\\/title>"), std::string::npos);
  EXPECT_EQ(ScriptOf(page), "var s = 1;");
  // Cut and filled again, the same page: a page is a template as good as
  // the one it was written from.
  const auto again = FrameOf(page);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *frame);
  EXPECT_EQ(FillFrame(*again, "A letter", "\nx.dat eA==\n", ScriptOf(page)), page);
}

TEST(Frame, ATitleIsTextAndCannotReachTheMarkers) {
  const auto frame = FrameOf(kPage);
  ASSERT_TRUE(frame);
  const std::string page = FillFrame(*frame, "<b>\"Q\" & {{{ LETTER_DISK }}}", "\n", ScriptOf(kPage));
  EXPECT_NE(page.find("<title>&lt;b&gt;&quot;Q&quot; &amp; {{{ LETTER_DISK }}}</title>"), std::string::npos);
  EXPECT_NE(page.find("id=\"letter-disk\">\n</script>"), std::string::npos);
}

TEST(Frame, WhatIsNotAPageOfTheLetterHasNone) {
  for (const char* page :
       {"", "<title>x</title>", "<html><title>x</title><h1 id=\"title\" class=\"unseen\">x</h1></html>",
        // The places out of order.
        "<script>s</script><title>x</title>"}) {
    EXPECT_FALSE(FrameOf(page)) << page;
  }
  // A page of its own that holds "<\/" could not be told apart from an
  // escaped frame.
  std::string odd = kPage;
  odd.replace(odd.find("<p>a</p>"), 8, "<p><\\/p>");
  EXPECT_FALSE(FrameOf(odd));
}

TEST(Title, WhiteSpaceAsABrowserReadsIt) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"A letter", "A letter"}, {"  For\tAnna \n", "For Anna"}, {"a  b\r\nc", "a b c"}, {" \t ", ""}};
  for (const auto& [given, normal] : cases) EXPECT_EQ(NormalTitle(given), normal) << given;
}

}  // namespace
}  // namespace letter::page
