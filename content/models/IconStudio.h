#pragma once
// Pictures of templates: an offscreen window (SDL's offscreen video driver gives an
// OpenGL ES context without a display) with its own engine and world, a camera and a
// ground for cars to settle on. The background is keyed out, so icons come out with
// a transparent surround.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Math.h"

namespace Tolvane::Platform {
class Engine;
class SdlFrontEnd;
class GameObject;
} // namespace Tolvane::Platform

namespace Tolvane::Content {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba; // first row at the top
};

struct IconView {
    Platform::Vector3 eye{4.2f, 1.9f, 4.6f};
    Platform::Vector3 target{0, 0.55f, 0};
    float fieldOfView = 32;
    float settleSeconds = 0; // physics time before the picture (cars settle on their wheels)
    float groundY = 0;       // a ground collider's top (only while settling)
};

class IconStudio {
public:
    IconStudio();
    ~IconStudio();
    // Opens the window of size x size pixels on the offscreen driver, with the assets
    // folder given; false with a message when no context can be made.
    bool open(const std::string& assetsDir, int size, std::string& message);
    void close();
    // Creates the template, lets it settle, draws it and removes it again. An empty
    // picture when the template cannot be loaded (logged).
    Picture shoot(const std::string& templatePath, const IconView& view);

private:
    std::unique_ptr<Platform::SdlFrontEnd> front_;
    std::unique_ptr<Platform::Engine> engine_;
    Platform::GameObject* camera_ = nullptr;
    bool open_ = false;
};

// The background colour the studio clears to (keyed out of the pictures).
// A dark slate: what shows through the glass of a car looks natural against it.
inline constexpr std::uint8_t kStudioKey[3] = {46, 52, 64};

} // namespace Tolvane::Content
