#pragma once
// The OpenGL ES 3 device (also runs on an OpenGL 3.3 core context): instanced mesh
// drawing with a directional light, shadow map, fog and a gradient sky; particles,
// lines and the interface; the world drawn at the resolution scale and stretched to
// the window; views with post-processing drawn off screen, given their glow and
// graded on the way (see PostProcess). Needs a current GL context for its whole life.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/RenderDevice.h"

namespace Tolvane::Platform {

class GlDevice final : public RenderDevice {
public:
    // `desktopGl`: the context is OpenGL 3.3 core rather than OpenGL ES 3.
    explicit GlDevice(bool desktopGl = false);
    ~GlDevice() override;
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    // Compiles the shaders; false with `error` set when the driver refuses them.
    bool init(std::string& error);
    void submit(const FrameData& frame) override;
    const DeviceStats& stats() const override { return stats_; }
    std::string description() const override;

    // Reads the window's pixels after submit (before presenting): RGBA, first row at
    // the top.
    bool readPixels(int width, int height, std::vector<std::uint8_t>& rgba) const;

    // Tests: the post-processing targets are made incomplete, as on a driver that cannot
    // draw into them (the views are then drawn straight).
    void failPostTargets(bool fail);
    // Whether the post-processing targets in use keep more than 8 bits a channel.
    bool postTargetsHdr() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    DeviceStats stats_;
};

} // namespace Tolvane::Platform
