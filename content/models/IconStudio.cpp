/*
 * Draws templates offscreen and returns them as pictures with a transparent background. `open`
 * starts the front end and engine and sets up a world with a camera and a light, which later shots
 * reuse. `shoot` places one instance at the origin, runs frames, captures the image, clears the
 * backdrop pixels and destroys the instance. Until `open` has succeeded, `shoot` returns an empty
 * picture.
 */
#include "content/models/IconStudio.h"

#include <cstdlib>

#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "platform/frontend/SdlFrontEnd.h"
#include "platform/render/RenderComponents.h"

namespace Tolvane::Content {

using namespace Tolvane::Platform;

Platform::GameObject* makeStudioGround(float topY); // StudioGround.cpp

IconStudio::IconStudio() = default;
IconStudio::~IconStudio() { close(); }

bool IconStudio::open(const std::string& assetsDir, int size, std::string& message) {
    // SDL reads its video driver when video starts, so this must precede opening the front end.
    // The final 1 replaces values already set, for the whole process.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("TOLVANE_AUDIO", "0", 1);
    setenv("TOLVANE_VSYNC", "0", 1);
    const std::string window = std::to_string(size) + "x" + std::to_string(size);
    setenv("TOLVANE_WINDOW", window.c_str(), 1);
    Resources::root(assetsDir);
    front_ = std::make_unique<SdlFrontEnd>();
    RunOptions options;
    options.assetsDir = assetsDir;
    if (!front_->open(options, message)) {
        // `open_` is still false here, so `close` will do nothing and the front end has to be
        // dropped at once.
        front_.reset();
        return false;
    }
    engine_ = std::make_unique<Engine>();
    Worlds::loadBuildList();
    Worlds::createEmpty("IconStudio");
    camera_ = GameObject::create("Main Camera");
    camera_->tag("MainCamera");
    auto* cam = camera_->addComponent<Camera>();
    cam->clearFlags = Camera::ClearFlags::SolidColor;
    // Must stay the same colour that `shoot` compares pixels with, or the backdrop would not be
    // cleared.
    cam->backgroundColor = {kStudioKey[0] / 255.0f, kStudioKey[1] / 255.0f, kStudioKey[2] / 255.0f, 1};
    GameObject* sun = GameObject::create("Sun");
    sun->rotation(Quaternion::euler(50, -35, 0));
    sun->addComponent<Light>()->intensity = 1.1f;
    open_ = true;
    return true;
}

void IconStudio::close() {
    // Makes repeated calls, and the destructor after an explicit close, do nothing.
    if (!open_) return;
    // The engine goes first, while the front end still exists.
    engine_.reset();
    front_->close();
    front_.reset();
    open_ = false;
}

Picture IconStudio::shoot(const std::string& templatePath, const IconView& view) {
    Picture pic;
    if (!open_) return pic;
    const Template* t = Resources::load<Template>(templatePath);
    if (!t) {
        Log::error("Content: no template " + templatePath + " to draw");
        return pic;
    }
    GameObject* ground = nullptr;
    if (view.settleSeconds > 0) {
        ground = makeStudioGround(view.groundY);
    }
    GameObject* o = t->instantiate({0, 0, 0}, Quaternion::identity());
    if (!o) return pic;
    auto* cam = camera_->getComponent<Camera>();
    cam->fieldOfView = view.fieldOfView;
    cam->nearClipPlane = 0.05f;
    camera_->position(view.eye);
    camera_->rotation(Quaternion::lookRotation(view.target - view.eye));
    // The division is truncated, so 0.03 seconds gives one step; the minimum of one means a frame
    // runs before the capture even with no settling time.
    const int steps = std::max(1, static_cast<int>(view.settleSeconds / 0.02f));
    for (int i = 0; i < steps; ++i) engine_->frame(0.02f);
    if (!front_->capture(pic.rgba, pic.width, pic.height)) Log::error("Content: cannot read the picture of " + templatePath);
    for (std::size_t i = 0; i + 3 < pic.rgba.size(); i += 4) {
        const int dr = pic.rgba[i] - kStudioKey[0], dg = pic.rgba[i + 1] - kStudioKey[1], db = pic.rgba[i + 2] - kStudioKey[2];
        // Compares squared distance, so channel differences of 2, 2 and 1 (sum 9) become
        // transparent while 2, 2 and 2 (sum 12) stay.
        if (dr * dr + dg * dg + db * db <= 3 * 3) pic.rgba[i] = pic.rgba[i + 1] = pic.rgba[i + 2] = pic.rgba[i + 3] = 0;
    }
    GameObject::destroy(o);
    if (ground) GameObject::destroy(ground);
    engine_->frame(0.02f);
    return pic;
}

} // namespace Tolvane::Content
