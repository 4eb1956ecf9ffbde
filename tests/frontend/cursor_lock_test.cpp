// The engine's cursor lock in the window: the pointer hides while locked and shows
// again when unlocked; on a video driver without relative mouse mode (the offscreen
// one) the lock still hides the pointer and the mouse axes keep following the mouse.

#include "frontend/window_fixture.h"

namespace Tolvane::Testing {
namespace {

TEST_F(WindowTest, TheCursorLockHidesThePointerAndUnlockingShowsItAgain) {
    frames(1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    Input::cursorLockState(CursorLockMode::Locked);
    frames(2);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);

    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 300;
    e.motion.y = 200;
    push(e);
    frames(1);
    e.motion.x = 340;
    e.motion.xrel = 40;
    push(e);
    frames(1);
    EXPECT_GT(Input::getAxis("Mouse X"), 0.0f) << "the look axis turns while locked";

    Input::cursorLockState(CursorLockMode::Confined);
    frames(1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    Input::cursorLockState(CursorLockMode::None);
    Input::cursorVisible(false);
    frames(1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    Input::cursorVisible(true);
    frames(1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

} // namespace
} // namespace Tolvane::Testing
