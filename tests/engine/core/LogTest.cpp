// What the log echoes to stderr: every line, or only errors where information lines would cost
// too much to write (the page); every line is kept either way.
#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Log, EchoesErrorsOnlyWhenInformationIsNotEchoedAndKeepsEveryLine) {
    const struct {
        bool echoInfo;
        std::string echoed;
    } cases[] = {
        {true, "[info] moved left\n[error] the save failed\n"},
        {false, "[error] the save failed\n"},
    };
    for (const auto& c : cases) {
        Log log;
        log.echoInfo = c.echoInfo;
        testing::internal::CaptureStderr();
        log.Info("moved ", "left");
        log.Error("the save failed");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.echoed);
        const auto lines = log.AllLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].text, "moved left");
        EXPECT_EQ(lines[1].text, "the save failed");
    }
}

}  // namespace
}  // namespace engine
