#include "engine/core/FrameStats.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace engine {
namespace {

TEST(FrameStats, ReportsPresentedFramesAndCpuQuantilesAsOneJsonLine) {
    FrameStats stats;
    auto empty = nlohmann::json::parse(stats.ToJson());
    EXPECT_TRUE(empty["firstFrameSeconds"].is_null());
    EXPECT_EQ(empty["framesPresented"], 0);
    EXPECT_EQ(empty["cpuMsPerFrame"]["median"], 0.0);

    for (int i = 0; i < 50; ++i) {
        stats.BeginFrame();
        // Some frames burn CPU, most don't.
        if (i % 10 == 0) {
            volatile double sink = 0;
            for (int k = 0; k < 2'000'000; ++k) sink = sink + k * 0.5;
        }
        if (i % 2 == 0) stats.Presented();
    }
    const std::string line = stats.ToJson();
    EXPECT_EQ(line.find('\n'), std::string::npos);
    auto j = nlohmann::json::parse(line);
    EXPECT_EQ(j["framesPresented"], 25);
    EXPECT_EQ(j["framesRun"], 50);
    EXPECT_GE(j["firstFrameSeconds"].get<double>(), 0);
    EXPECT_LT(j["firstFrameSeconds"].get<double>(), 3600);
    EXPECT_LE(j["cpuMsPerFrame"]["median"].get<double>(), j["cpuMsPerFrame"]["p99"].get<double>());
    EXPECT_GT(j["cpuMsPerFrame"]["p99"].get<double>(), 0);
    EXPECT_LE(stats.CpuMillisQuantile(0), stats.CpuMillisQuantile(0.5));
}

}  // namespace
}  // namespace engine
