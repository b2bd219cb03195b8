/*
 * Stands in for a screen and a sound device: sounds are only flags kept by channel, each frame
 * lasts the same step, and pixels are made only when a capture asks.
 */
#include "engine/backends/headless/HeadlessBackend.h"

#include "engine/core/PngWriter.h"
#include "engine/core/Rasterizer.h"

namespace engine {

void HeadlessAudio::Play(int channel, const std::string& clip, bool loop, float) {
    // In place: the channel's clip keeps its buffer from the last play.
    Channel& c = channels[channel];
    c.clip = clip;
    c.loop = loop;
    c.playing = true;
}

void HeadlessAudio::Stop(int channel) {
    // Looked up with find, as operator[] would add an entry for a channel that never played.
    if (auto it = channels.find(channel); it != channels.end()) it->second.playing = false;
}

bool HeadlessAudio::IsPlaying(int channel) const {
    auto it = channels.find(channel);
    return it != channels.end() && it->second.playing;
}

HeadlessBackend::HeadlessBackend(Vec2 size, double s) : screen(size), step(s) {}

double HeadlessBackend::BeginFrame(Input&, bool, double) {
    return step;
}

bool HeadlessBackend::CaptureScreen(const std::filesystem::path& file, std::string& error) {
    // Fractions of a pixel are cut: a width of 540.5 gives a 540 wide picture.
    const int w = static_cast<int>(screen.x), h = static_cast<int>(screen.y);
    auto pixels = RasterizeShapes(lastDrawn, w, h);
    return WritePngRgb(file, pixels.data(), w, h, error);
}

}  // namespace engine
