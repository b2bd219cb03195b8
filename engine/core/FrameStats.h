#pragma once
// Timing of a run's frames as its backend saw them: when the first frame reached the screen
// (seconds since the process started), how many frames were presented, and the CPU time of each
// frame (the whole process, so the audio and storage threads count too; a frame that waited for
// events costs nothing while it waits). The backend records; `--stats` prints ToJson() at exit.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class FrameStats {
public:
    // `cpuSeconds` is the CPU clock read at each frame's start; tests give one of their own.
    explicit FrameStats(double (*cpuSeconds)() = &FrameStats::ProcessCpuSeconds) : cpuSeconds(cpuSeconds) {}

    // At the start of every frame: the CPU time since the previous call is the previous frame's.
    void BeginFrame();
    void Presented();

    std::int64_t FramesPresented() const { return presented; }
    std::int64_t FramesRun() const { return framesRun; }
    // Negative until a frame was presented.
    double FirstPresentSeconds() const { return firstPresent; }
    // The q-quantile (0..1) of the CPU milliseconds per frame; 0 with no frame measured.
    double CpuMillisQuantile(double q) const;
    // One line: {"firstFrameSeconds":..,"framesPresented":..,"framesRun":..,"cpuMsPerFrame":{"median":..,"p99":..}}
    std::string ToJson() const;

    // Wall-clock seconds since the process was started (the kernel's record, 10 ms steps), or since
    // this library was loaded where the kernel doesn't say.
    static double SecondsSinceProcessStart();
    static double ProcessCpuSeconds();

private:
    double (*cpuSeconds)();
    std::vector<float> cpuMillis;
    double lastCpu = -1;
    double firstPresent = -1;
    std::int64_t presented = 0;
    std::int64_t framesRun = 0;
};

}  // namespace engine
