#pragma once
// What each quality level means to the renderer. The game sets the level
// (QualitySettings); the renderer reads these options from it every frame.

#include <string>

namespace Tolvane::Platform {

struct RenderOptions {
    int level = 2;
    float resolutionScale = 1.0f; // the world is drawn at this fraction of the window, then scaled up
    bool shadows = false;         // the directional light casts shadows
    int shadowMapSize = 0;        // texels on a side (0 without shadows)
    float shadowDistance = 0;     // metres from the camera covered by the shadow map
    float particleScale = 1.0f;   // fraction of the particles a system emits
    int maxParticles = 0;         // particles drawn at most per frame, all systems together
    float drawDistance = 1000;    // objects farther from the camera are not drawn
    bool fog = true;
    int maxLights = 0;            // spot and point lights drawn per view, nearest first

    // The options of a quality level (0 "Very Low" .. 3 "High"); out-of-range levels clamp.
    static RenderOptions forLevel(int level);
    // The options of the current quality level.
    static RenderOptions current();
    std::string describe() const;
    bool operator==(const RenderOptions&) const = default;
};

} // namespace Tolvane::Platform
