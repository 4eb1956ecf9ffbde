#pragma once
// Turns the loaded worlds into a frame for a render device: for each world its active
// camera (Camera::activeIn), in camera depth order; the mesh renderers that camera
// sees (layer mask, draw distance of the quality level, view frustum), sorted for
// batching; particles as camera-facing quads; debug lines; and the interface when a
// UI builder is installed.

#include <functional>

#include "platform/render/RenderComponents.h"
#include "platform/render/RenderDevice.h"

namespace Tolvane::Platform {

struct FrameStats {
    int cameras = 0;
    int visible = 0;   // renderers drawn by all views
    int culled = 0;    // renderers skipped (mask, distance or frustum)
    int particles = 0;
    int lines = 0;
};

class Renderer {
public:
    // Builds the interface part of a frame (the UI layer installs one).
    using UiBuilder = std::function<void(FrameData&)>;

    // Prepares the frame for a window of width x height pixels.
    void build(int width, int height, FrameData& out);
    // Prepares and submits.
    void render(RenderDevice& device, int width, int height);

    const FrameStats& stats() const { return stats_; }
    const FrameData& frame() const { return frame_; }
    void uiBuilder(UiBuilder b) { ui_ = std::move(b); }
    // Overrides the quality level's options (tests, tools); nullptr returns to the level.
    void forceOptions(const RenderOptions* options);

private:
    void buildView(Camera& cam, int width, int height, const RenderOptions& o, ViewData& v);
    FrameData frame_;
    FrameStats stats_;
    UiBuilder ui_;
    bool forced_ = false;
    RenderOptions forcedOptions_;
    std::vector<Camera*> cameras_;
    bool reportedNoCamera_ = false;
};

} // namespace Tolvane::Platform
