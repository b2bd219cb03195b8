#include "engine/core/FrameStats.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace engine {
namespace {

// A CPU clock of the test's own: frame i (from 0) costs i + 1 ms, whatever the machine does.
double cpuNow = 0;
int cpuFrame = 0;
double SteppedCpu() {
    cpuNow += (cpuFrame++) * 0.001;
    return cpuNow;
}

TEST(FrameStats, ReportsPresentedFramesAndCpuQuantilesAsOneJsonLine) {
    cpuNow = 0;
    cpuFrame = 0;
    FrameStats stats(&SteppedCpu);
    auto empty = nlohmann::json::parse(stats.ToJson());
    EXPECT_TRUE(empty["firstFrameSeconds"].is_null());
    EXPECT_EQ(empty["framesPresented"], 0);
    EXPECT_EQ(empty["cpuMsPerFrame"]["median"], 0.0);

    // 101 frame starts measure 100 frames of 1 to 100 ms.
    for (int i = 0; i <= 100; ++i) {
        stats.BeginFrame();
        if (i % 2 == 0) stats.Presented();
    }
    const std::string line = stats.ToJson();
    EXPECT_EQ(line.find('\n'), std::string::npos);
    auto j = nlohmann::json::parse(line);
    EXPECT_EQ(j["framesPresented"], 51);
    EXPECT_EQ(j["framesRun"], 101);
    EXPECT_GE(j["firstFrameSeconds"].get<double>(), 0);
    EXPECT_LT(j["firstFrameSeconds"].get<double>(), 3600);
    EXPECT_NEAR(j["cpuMsPerFrame"]["median"].get<double>(), 50, 1e-3);
    EXPECT_NEAR(j["cpuMsPerFrame"]["p99"].get<double>(), 99, 1e-3);
    EXPECT_NEAR(stats.CpuMillisQuantile(0), 1, 1e-3);
    EXPECT_NEAR(stats.CpuMillisQuantile(0.25), 25, 1e-3);
    EXPECT_NEAR(stats.CpuMillisQuantile(1), 100, 1e-3);
}

}  // namespace
}  // namespace engine
