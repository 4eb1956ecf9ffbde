#pragma once
// The desktop front-end: an SDL2 window (resizable, high-DPI aware, F11 or Alt+Enter
// for full screen) with an OpenGL ES 3 context (OpenGL 3.3 core when ES is refused),
// presented with vsync (or paced to 60 frames a second where the driver has none);
// input mapped into the engine's input; focus loss and minimising raise the
// application pause; the renderer and the interface drawn every frame; sound
// through SDL audio; --screenshot writes the last frame as a PNG (such a run steps
// by the fixed frame step, so that frame N shows the same moment on every machine).
//
// Environment (for tools and tests): TOLVANE_WINDOW=WIDTHxHEIGHT (default 1280x720),
// TOLVANE_VSYNC=0 draws as fast as it can, TOLVANE_FULLSCREEN=1 starts full screen,
// TOLVANE_AUDIO=0 keeps the game silent.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/frontend/InputMapping.h"
#include "platform/render/Renderer.h"
#include "platform/runner/Runner.h"

namespace Tolvane::Platform {

class GlDevice;

class SdlFrontEnd final : public FrontEnd {
public:
    SdlFrontEnd();
    ~SdlFrontEnd() override;

    bool open(const RunOptions& options, std::string& message) override;
    bool pumpEvents() override;
    float present() override;
    void close() override;

    // Draws the current state and reads it (RGBA, first row at the top).
    bool capture(std::vector<std::uint8_t>& rgba, int& width, int& height);
    void toggleFullscreen();
    Renderer& renderer() { return renderer_; }
    InputMapper& input() { return input_; }
    int pixelWidth() const { return pixelW_; }
    int pixelHeight() const { return pixelH_; }
    long long framesPresented() const { return presented_; }
    bool vsync() const { return vsync_; }
    // The interface layer (adverts, caret), once open.
    class UiLayer* ui();
    // Whether sound goes to an SDL audio device.
    bool audible() const;

private:
    void updateSize();
    void writeScreenshot();
    bool readBack(std::vector<std::uint8_t>& rgba, int& width, int& height);

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<GlDevice> device_;
    Renderer renderer_;
    InputMapper input_;
    RunOptions options_;
    int pixelW_ = 0, pixelH_ = 0;
    bool vsync_ = false;
    bool pace_ = true;
    bool screenshotDone_ = false;
    bool minimised_ = false;
    bool focusLost_ = false;
    bool windowPaused_ = false;
    long long presented_ = 0;
    double renderSeconds_ = 0;
    std::chrono::steady_clock::time_point last_, opened_;
    std::vector<SDL_GameController*> controllers_;
    struct Sound;
    std::unique_ptr<Sound> audio_;
    struct Ui;
    std::unique_ptr<Ui> ui_;
};

} // namespace Tolvane::Platform
