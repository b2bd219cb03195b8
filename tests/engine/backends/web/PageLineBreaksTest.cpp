// The page's table of line breaks: read back as written, and bad lines refused with their number.
#include "engine/backends/web/PageLineBreaks.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(PageLineBreaks, ReadsWhatItWritesAndFindsByLanguageAndParagraph) {
    // The comment, the CRLF ending and the blank line must all be passed over without a problem,
    // leaving three entries. Offsets count UTF-8 bytes: 9 comes after three characters of three
    // bytes each, just before ゲ.
    const std::string text = "# a comment\n" + PageLineBreaks::Line("ja", "新しいゲーム", {9}) + "\r\n\n" +
                             PageLineBreaks::Line("th", "ไทย", {}) + "\n" + PageLineBreaks::Line("ja", "はい", {}) + "\n";
    std::vector<std::string> problems;
    const PageLineBreaks table = PageLineBreaks::Parse(text, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(table.Size(), 3u);
    ASSERT_NE(table.Find("ja", "新しいゲーム"), nullptr);
    EXPECT_EQ(*table.Find("ja", "新しいゲーム"), std::vector<size_t>{9});
    ASSERT_NE(table.Find("th", "ไทย"), nullptr);
    // A paragraph listed without breaks is found with an empty list, which differs from the null
    // of one that is not listed.
    EXPECT_TRUE(table.Find("th", "ไทย")->empty());
    EXPECT_EQ(table.Find("zh-Hans", "新しいゲーム"), nullptr);
    // The start of a listed paragraph is no match; the whole text has to agree.
    EXPECT_EQ(table.Find("ja", "新しい"), nullptr);
}

TEST(PageLineBreaks, ALineThatCantBeUsedIsSkippedWithItsNumber) {
    // "abc d" is 5 bytes long, so offsets 1 to 4 lie inside it while 0 and 5 are its ends; "4 2"
    // fails for going backwards. In はい each character takes 3 bytes, so offset 1 would split the
    // first.
    const struct {
        std::string line;
        std::string problem;
    } cases[] = {
        {"ja\tno offsets column", "line 2: not LANGUAGE<TAB>PARAGRAPH<TAB>OFFSETS"},
        {"ja\ta\tb\t3", "line 2: not LANGUAGE<TAB>PARAGRAPH<TAB>OFFSETS"},
        {"ja\tabc d\t2 x", "line 2: an offset that is not a number: \"x\""},
        {"ja\tabc d\t-1", "line 2: an offset that is not a number: \"-1\""},
        {"ja\tabc d\t4 2", "line 2: offset 2 is not a place inside the paragraph after the one before, between two characters"},
        {"ja\tabc d\t0", "line 2: offset 0 is not a place inside the paragraph after the one before, between two characters"},
        {"ja\tabc d\t5", "line 2: offset 5 is not a place inside the paragraph after the one before, between two characters"},
        {"ja\tはい\t1", "line 2: offset 1 is not a place inside the paragraph after the one before, between two characters"},
        {"ja\tok\t1", "line 2: the paragraph is in the table already"},
    };
    for (auto& c : cases) {
        std::vector<std::string> problems;
        const PageLineBreaks table = PageLineBreaks::Parse("ja\tok\t1\n" + c.line + "\nko\tab\t1", problems);
        EXPECT_EQ(problems, std::vector<std::string>{c.problem}) << c.line;
        // The good lines around it are kept.
        EXPECT_NE(table.Find("ja", "ok"), nullptr) << c.line;
        EXPECT_NE(table.Find("ko", "ab"), nullptr) << c.line;
    }
}

}  // namespace
}  // namespace engine
