#include "engine/backends/sdl/GpuDevices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace engine {
namespace {

TEST(GpuDevices, ADrmOrNvidiaNodeMeansAGpuAndNothingElseDoes) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const auto root = std::filesystem::temp_directory_path() / ("karvo-dev-" + std::to_string(::getpid()));
    struct Case {
        std::vector<std::string> nodes;
        bool gpu;
    };
    const Case cases[] = {
        {{}, false},
        {{"null", "tty0", "dri/"}, false},
        {{"dri/by-path/"}, false},
        {{"dri/card0"}, true},
        {{"dri/renderD128"}, true},
        {{"nvidia0", "nvidiactl"}, true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        std::string listed;
        for (const auto& node : c.nodes) {
            listed += node + " ";
            // A trailing slash asks for a folder: "dri/" makes just that, "dri/card0" makes `dri`
            // and a file in it.
            if (node.ends_with('/')) {
                std::filesystem::create_directories(root / node);
            } else {
                std::filesystem::create_directories((root / node).parent_path());
                std::ofstream(root / node).put('\n');
            }
        }
        EXPECT_EQ(HasGpuDevice(root), c.gpu) << listed;
    }
    std::filesystem::remove_all(root);
    EXPECT_FALSE(HasGpuDevice(root)) << "a missing folder has no device";
}

}  // namespace
}  // namespace engine
