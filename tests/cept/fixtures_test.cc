// The captured pages: they decode, show the words a reader sees on them,
// match their reviewed text, and come out the same however the line chunks
// them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cp850/cp850.h"
#include "cept_test_support.h"

namespace {

using cept::testing::fixture;
using cept::testing::fixtureDir;

std::vector<std::string> fixtureNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(fixtureDir())) {
    if (entry.path().extension() == ".cept") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// words.tsv: file name, tab, words separated by blanks.
std::map<std::string, std::vector<std::string>> wordManifest() {
  std::map<std::string, std::vector<std::string>> words;
  std::ifstream in(fixtureDir() / "words.tsv");
  std::string line;
  while (std::getline(in, line)) {
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::istringstream list(line.substr(tab + 1));
    auto& entry = words[line.substr(0, tab)];
    for (std::string word; list >> word;) entry.push_back(word);
  }
  return words;
}

// Returns the DCTs counted.
std::size_t decodeInChunks(const std::string& bytes, const std::vector<std::size_t>& sizes, cept::Screen& screen) {
  cept::Receiver receiver;
  std::size_t dcts = 0;
  std::size_t i = 0;
  for (std::size_t k = 0; i < bytes.size(); ++k) {
    const std::size_t n = std::min(sizes[k % sizes.size()], bytes.size() - i);
    dcts += receiver.feed(std::string_view(bytes).substr(i, n));
    i += n;
  }
  screen = receiver.screen();
  return dcts;
}

class Fixture : public ::testing::TestWithParam<std::string> {};

TEST_P(Fixture, ShowsTheWordsOfItsManifest) {
  static const auto manifest = wordManifest();
  const std::string bytes = fixture(GetParam());
  ASSERT_FALSE(bytes.empty());
  cept::Receiver receiver;
  receiver.feed(bytes);
  std::string text = cept::testing::pageText(receiver.screen());
  std::erase(text, '\n');  // wrapped words still match
  const auto words = manifest.find(GetParam());
  ASSERT_NE(words, manifest.end()) << "not in words.tsv";
  for (const std::string& word : words->second) EXPECT_NE(text.find(word), std::string::npos) << word;
}

TEST_P(Fixture, DecodesTheSameByteByByteAndInRandomChunks) {
  const std::string bytes = fixture(GetParam());
  cept::Screen whole;
  const std::size_t dcts = decodeInChunks(bytes, {bytes.size()}, whole);
  cept::Screen bytewise;
  EXPECT_EQ(decodeInChunks(bytes, {1}, bytewise), dcts);
  EXPECT_TRUE(bytewise == whole) << "byte by byte";
  std::mt19937 random(static_cast<unsigned>(bytes.size()));
  for (int round = 0; round < 5; ++round) {
    std::vector<std::size_t> sizes(32);
    for (auto& size : sizes) size = 1 + random() % 97;
    cept::Screen chunked;
    EXPECT_EQ(decodeInChunks(bytes, sizes, chunked), dcts);
    EXPECT_TRUE(chunked == whole) << "round " << round;
  }
}

// A stream cut at `cut`, then a fresh page: whatever item the cut broke is
// dropped and the page draws.
void expectRecoveryAfterCut(const std::string& bytes, std::size_t cut) {
  cept::Receiver receiver;
  receiver.feed(std::string_view(bytes).substr(0, cut));
  receiver.feed("\x1f\x2f\x41\x1f\x41\x41" "Weiter");
  ASSERT_EQ(cept::testing::rowText(receiver.screen(), 1).substr(0, 6), "Weiter") << "cut at " << cut;
}

TEST_P(Fixture, RecoversFromACutAtASampleOfPoints) {
  const std::string bytes = fixture(GetParam());
  for (std::size_t cut = 0; cut < bytes.size(); cut += std::max<std::size_t>(1, bytes.size() / 100)) {
    expectRecoveryAfterCut(bytes, cut);
  }
}

TEST(Fixtures, RecoverFromACutAtEveryPoint) {
  for (const char* name : {"bank_postbank_menu.cept", "binary_drcs_junk.cept", "malformed_us_logo.cept"}) {
    const std::string bytes = fixture(name);
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) expectRecoveryAfterCut(bytes, cut);
  }
}

std::string testName(const ::testing::TestParamInfo<std::string>& param) {
  return param.param.substr(0, param.param.find('.'));
}

INSTANTIATE_TEST_SUITE_P(Captures, Fixture, ::testing::ValuesIn(fixtureNames()), testName);

TEST(Fixtures, AllTwentyFiveArePresent) { EXPECT_EQ(fixtureNames().size(), 25u); }

// Reviewed renderings: the page text as UTF-8, one row per line.
class ReviewedPage : public ::testing::TestWithParam<std::string> {};

TEST_P(ReviewedPage, MatchesItsCheckedInText) {
  const std::string name = GetParam();
  cept::Receiver receiver;
  receiver.feed(fixture(name + ".cept"));
  const std::string actual = cp850::toUtf8(cept::testing::pageText(receiver.screen())) + "\n";
  const std::string expected = cept::testing::readFile(cept::testing::dataDir() / (name + ".txt"));
  EXPECT_EQ(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(Golden, ReviewedPage,
                         ::testing::Values("bank_postbank_menu", "text_forum_diacritics", "rows20_test_list",
                                           "service_row23_prompt", "ini_ter_forum", "marked_box_institute"));

}  // namespace
