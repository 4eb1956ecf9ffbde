/*
 * Runs the desktop side of the program: SDL window, GL context, renderer, UI layer, sound and
 * controllers. open() builds them in order of dependency; a failing display, context or renderer
 * makes it return false, while missing sound or controllers are only logged. Each frame,
 * pumpEvents() passes events to the UI, the window handling and the input mapper, and present()
 * draws, swaps and returns the time step. A null window_ means not open, and pumpEvents(),
 * present() and close() then return at once. close() takes everything down, and the destructor
 * calls it.
 */
#define SDL_MAIN_HANDLED
#include "platform/frontend/SdlFrontEnd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/audio/Audio.h"
#include "platform/frontend/Screenshot.h"
#include "platform/frontend/SdlAudio.h"
#include "platform/frontend/UiLayer.h"
#include "platform/render/GlDevice.h"

namespace Tolvane::Platform {

// This pointer is only a note that a device backend was installed: audible() reports it, and
// close() uses it to decide whether to put the silent backend back.
struct SdlFrontEnd::Sound {
    SdlAudioBackend* backend = nullptr; // owned by the audio module while installed
};
struct SdlFrontEnd::Ui {
    UiLayer layer;
};

namespace {

// Unset and empty both give the fallback. Only the exact words 0, false and off mean no, so any
// other text, including OFF in capitals, switches the flag on.
bool envFlag(const char* name, bool fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    return !(std::strcmp(v, "0") == 0 || std::strcmp(v, "false") == 0 || std::strcmp(v, "off") == 0);
}

// Both numbers must lie in 64..16384, otherwise the default stays as a pair: 1920x1080 is taken,
// while 1920x32 gives 1280x720 and a warning.
void windowSizeSetting(int& w, int& h) {
    w = 1280;
    h = 720;
    const char* v = std::getenv("TOLVANE_WINDOW");
    if (!v || !*v) return;
    int a = 0, b = 0;
    if (std::sscanf(v, "%dx%d", &a, &b) == 2 && a >= 64 && b >= 64 && a <= 16384 && b <= 16384) {
        w = a;
        h = b;
    } else {
        Log::warning(std::string("TOLVANE_WINDOW=") + v + " is not WIDTHxHEIGHT; using 1280x720");
    }
}

} // namespace

SdlFrontEnd::SdlFrontEnd() = default;

SdlFrontEnd::~SdlFrontEnd() { close(); }

bool SdlFrontEnd::open(const RunOptions& options, std::string& message) {
    options_ = options;
    // With SDL_MAIN_HANDLED the program keeps its own main(), so SDL has to be told that start-up
    // is done before it is initialised.
    SDL_SetMainReady();
    // A finger is a touch and the mouse is the mouse: no synthetic copies of either.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // A fullscreen window stays on screen when another window takes the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // SDL would otherwise turn interrupt and terminate signals into quit events; this leaves them
    // to the process.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        message = std::string("no display (") + SDL_GetError() + ")";
        return false;
    }
    // Controllers are optional, so this failure does not end open().
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        Log::info(std::string("Game controllers unavailable: ") + SDL_GetError());

    int w = 1280, h = 720;
    windowSizeSetting(w, h);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (envFlag("TOLVANE_FULLSCREEN", false)) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    bool desktopGl = false;
    // Makes the window and the context as a pair, because the GL attributes have to be set before
    // the window is created. A failed context therefore takes its window with it, and the next
    // attempt starts from reset attributes and a null window_.
    auto tryContext = [&](bool es) {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        window_ = SDL_CreateWindow("Tolvane Drive", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        if (!window_) return false;
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            return false;
        }
        return true;
    };
    if (!tryContext(true)) {
        // Copied at once, since the second attempt overwrites SDL's error text and the message
        // reports both.
        std::string esError = SDL_GetError();
        if (!tryContext(false)) {
            message = "no OpenGL ES 3 or OpenGL 3.3 context (" + esError + "; " + SDL_GetError() + ")";
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
            return false;
        }
        // The device is told which of the two kinds of context it got.
        desktopGl = true;
    }
    SDL_GL_MakeCurrent(window_, context_);

    bool wantVsync = envFlag("TOLVANE_VSYNC", true);
    // Two flags give three cases: vsync_ when the driver accepted the swap interval, pace_ alone
    // when vsync was wanted but refused, so that present() sleeps instead, and neither when
    // TOLVANE_VSYNC is 0, which lets the loop run freely.
    pace_ = wantVsync;
    vsync_ = wantVsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!wantVsync) SDL_GL_SetSwapInterval(0);

    device_ = std::make_unique<GlDevice>(desktopGl);
    std::string error;
    if (!device_->init(error)) {
        message = "the renderer could not start: " + error;
        // The device goes first, while its context still exists, and the pointers are cleared so
        // that a later close() finds nothing to do.
        device_.reset();
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        context_ = nullptr;
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
        return false;
    }
    updateSize();
    ui_ = std::make_unique<Ui>();
    // The renderer calls back into ui_ through this, so close() removes the callback before it
    // destroys ui_.
    renderer_.uiBuilder([this](FrameData& f) { ui_->layer.build(f); });

    // Sound: the SDL device when there is one, else the silent backend stays.
    audio_ = std::make_unique<Sound>();
    std::string audioMessage;
    if (envFlag("TOLVANE_AUDIO", true)) {
        if (auto backend = SdlAudioBackend::open(audioMessage)) {
            // The pointer is noted before the move, which leaves the local unique_ptr empty.
            audio_->backend = backend.get();
            Tolvane::Platform::Audio::backend(std::move(backend));
            Log::info("Sound: " + audioMessage);
        } else {
            Log::warning("Sound: " + audioMessage + "; the game is silent");
        }
    } else {
        Log::info("Sound: switched off (TOLVANE_AUDIO=0); the game is silent");
    }

    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i))
            if (SDL_GameController* c = SDL_GameControllerOpen(i)) controllers_.push_back(c);

    Log::info("Window " + std::to_string(pixelW_) + "x" + std::to_string(pixelH_) + " (" + SDL_GetCurrentVideoDriver() +
              "), " + device_->description() + ", " +
              (vsync_ ? "vsync" : pace_ ? "no vsync: paced to 60 frames a second" : "unpaced"));
    // Both clocks start after the slow set-up, so the first time step does not include it.
    opened_ = last_ = std::chrono::steady_clock::now();
    return true;
}

// Window coordinates and drawable pixels differ on high-DPI screens: a 1280x720 window at double
// density has 2560x1440 pixels. The renderer works with the pixels, while the input mapper gets
// both to convert pointer positions.
void SdlFrontEnd::updateSize() {
    if (!window_) return;
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GL_GetDrawableSize(window_, &pw, &ph);
    if (pw <= 0 || ph <= 0) pw = ww, ph = wh;
    // At least one pixel each way, so later code never sees a zero size.
    pixelW_ = std::max(1, pw);
    pixelH_ = std::max(1, ph);
    input_.windowSize(ww, wh, pixelW_, pixelH_);
}

void SdlFrontEnd::toggleFullscreen() {
    if (!window_) return;
    // The desktop mask includes the plain fullscreen bit, so either kind of fullscreen counts and
    // returns to a window.
    bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    updateSize();
}

// Returns false once the user has asked to quit, but still empties the queue and finishes the
// frame's input first. beginPump() and endPump() must enclose the events.
bool SdlFrontEnd::pumpEvents() {
    if (!window_) return false;
    input_.beginPump();
    ui_->layer.beginEvents(input_);
    SDL_Event e;
    bool open = true;
    int windowW = 1, windowH = 1;
    SDL_GetWindowSize(window_, &windowW, &windowH);
    while (SDL_PollEvent(&e)) {
        // The UI sees every event first; one that it takes reaches neither the switch below nor
        // the input mapper.
        if (ui_->layer.takeEvent(e, windowW, windowH, pixelW_, pixelH_)) continue;
        switch (e.type) {
        case SDL_QUIT: open = false; break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: open = false; break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED: updateSize(); break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                focusLost_ = true;
                // Key and button releases may go to another window from now on, so everything held
                // is let go here; otherwise a key could stay pressed.
                input_.releaseAll();
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: focusLost_ = false; break;
            case SDL_WINDOWEVENT_MINIMIZED:
                minimised_ = true;
                input_.releaseAll();
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED: minimised_ = false; break;
            default: break;
            }
            break;
        case SDL_KEYDOWN: {
            bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            // Key repeats are left out, or holding F11 would flip the mode back and forth. The key
            // press still goes on to the input mapper.
            if (!e.key.repeat && (e.key.keysym.scancode == SDL_SCANCODE_F11 ||
                                  (alt && e.key.keysym.scancode == SDL_SCANCODE_RETURN)))
                toggleFullscreen();
            input_.handle(e);
            break;
        }
        // Here the event's which is a device index, as SDL_GameControllerOpen() expects; in the
        // removal event it is an instance id, hence the different lookup there.
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
                controllers_.push_back(c);
                Log::info(std::string("Game controller connected: ") + (SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "?"));
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            // Erasing invalidates the iterator, so the loop stops at the match.
            for (auto it = controllers_.begin(); it != controllers_.end(); ++it)
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == e.cdevice.which) {
                    SDL_GameControllerClose(*it);
                    controllers_.erase(it);
                    break;
                }
            input_.handle(e);
            break;
        default: input_.handle(e); break;
        }
    }
    input_.endPump();
    // The engine's cursor lock: relative mouse mode while locked (where the video
    // driver has none, the pointer is only hidden), grabbed while confined.
    static bool noRelativeMode = false;
    // SDL is called only when the wanted mode differs from the current one. After one failure
    // noRelativeMode stops further attempts to lock, so the warning appears once and not every
    // frame; leaving the mode is still possible.
    const bool locked = Input::cursorLockState() == CursorLockMode::Locked;
    if (locked != (SDL_GetRelativeMouseMode() == SDL_TRUE) && !(locked && noRelativeMode))
        if (SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE) != 0 && locked) {
            noRelativeMode = true;
            Log::warning(std::string("Cursor lock: no relative mouse mode (") + SDL_GetError() + "); the pointer is hidden");
        }
    const CursorLockMode lock = Input::cursorLockState();
    SDL_SetWindowGrab(window_, lock == CursorLockMode::Confined ? SDL_TRUE : SDL_FALSE);
    SDL_ShowCursor(Input::cursorVisible() ? SDL_ENABLE : SDL_DISABLE);
    // The application pause follows the window (minimised or without focus) when that
    // changes; a pause raised some other way (a scenario) is left alone.
    bool windowPaused = minimised_ || focusLost_;
    if (windowPaused != windowPaused_) {
        windowPaused_ = windowPaused;
        Application::pause(windowPaused);
    }
    return open;
}

// Draws and shows one frame and returns the seconds to advance the game by: the measured time
// since the last call, or the fixed step in a screenshot run.
float SdlFrontEnd::present() {
    using clock = std::chrono::steady_clock;
    if (!window_) return 0;
    auto t0 = clock::now();
    if (!minimised_) {
        renderer_.render(*device_, pixelW_, pixelH_);
        // The picture is taken between drawing and swapping, while the back buffer still holds
        // this frame. Using >= catches the first frame drawn at or after the wanted number, even
        // if that exact one was not drawn. A negative frame number leaves the picture to close().
        if (!options_.screenshot.empty() && !screenshotDone_ && options_.frames >= 0 && Engine::exists() &&
            Engine::instance().frameCount() >= options_.frames)
            writeScreenshot();
        SDL_GL_SwapWindow(window_);
        ++presented_;
    }
    // This covers the swap too, so under vsync it includes any wait for the display.
    renderSeconds_ += std::chrono::duration<double>(clock::now() - t0).count();
    // A run that takes a picture steps by the frame step, as fast as it can: frame N
    // then shows the same moment on every machine.
    if (!options_.screenshot.empty()) {
        last_ = clock::now();
        return options_.frameStep;
    }
    // Without vsync (or while minimised) the loop is paced to 60 frames a second.
    if ((!vsync_ && pace_) || minimised_) {
        // Counted from the end of the previous call: if 10 ms have passed, it sleeps about 6.7 ms.
        // A late frame is not made up for, because last_ is then set to the present time.
        auto due = last_ + std::chrono::microseconds(16667);
        auto now = clock::now();
        if (due > now) std::this_thread::sleep_for(due - now);
    }
    // Read again after the sleep, so that the returned step includes it.
    auto now = clock::now();
    float dt = std::chrono::duration<float>(now - last_).count();
    last_ = now;
    return dt;
}

UiLayer* SdlFrontEnd::ui() { return ui_ ? &ui_->layer : nullptr; }

bool SdlFrontEnd::audible() const { return audio_ && audio_->backend; }

// Reads whatever was drawn last, so it has to follow a render and come before the swap; capture()
// draws first for that reason.
bool SdlFrontEnd::readBack(std::vector<std::uint8_t>& rgba, int& width, int& height) {
    if (!device_) return false;
    width = pixelW_;
    height = pixelH_;
    return device_->readPixels(width, height, rgba);
}

bool SdlFrontEnd::capture(std::vector<std::uint8_t>& rgba, int& width, int& height) {
    if (!device_) return false;
    // What a presented frame leaves behind is undefined: draw the state again and read that.
    renderer_.render(*device_, pixelW_, pixelH_);
    return readBack(rgba, width, height);
}

void SdlFrontEnd::writeScreenshot() {
    // Set before anything can fail, so a failed picture is neither tried again each frame nor
    // repeated by close().
    screenshotDone_ = true;
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    std::string error;
    if (!readBack(rgba, w, h)) {
        Log::error("Screenshot: cannot read the frame");
        return;
    }
    if (!writePng(options_.screenshot, w, h, rgba, error)) {
        Log::error("Screenshot: " + error);
        return;
    }
    Log::info("Screenshot of frame " + std::to_string(Engine::exists() ? Engine::instance().frameCount() : 0) + " written to " +
              options_.screenshot + " (" + std::to_string(w) + "x" + std::to_string(h) + ")");
}

void SdlFrontEnd::close() {
    // Makes a second call harmless, such as the destructor's after an explicit close(), and covers
    // an open() that failed.
    if (!window_) return;
    // This must come before the teardown, as it needs the device and the context.
    if (!options_.screenshot.empty() && !screenshotDone_ && device_) {
        // The run ended some other way (scenario, quit): draw the final state once more.
        renderer_.render(*device_, pixelW_, pixelH_);
        writeScreenshot();
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened_).count();
    // Guards the divisions below when no frame was shown.
    if (presented_ > 0 && seconds > 0) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "Front-end: %lld frames in %.2f s (%.1f frames a second; drawing %.2f ms a frame)",
                      presented_, seconds, presented_ / seconds, renderSeconds_ * 1000.0 / presented_);
        Log::info(buf);
    }
    for (auto* c : controllers_) SDL_GameControllerClose(c);
    controllers_.clear();
    // The silent backend takes the place of the SDL one in the audio module, so the module still
    // has a backend afterwards.
    if (audio_ && audio_->backend) Tolvane::Platform::Audio::backend(std::make_unique<SilentAudioBackend>());
    audio_.reset();
    // The order matters from here: the callback goes before the UI it refers to, the device before
    // the GL context it draws with, the context before its window, and the SDL subsystems last.
    renderer_.uiBuilder(nullptr);
    ui_.reset();
    device_.reset();
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

} // namespace Tolvane::Platform
