#pragma once
// Game time, frame time and the fixed physics step.

namespace Tolvane::Platform {

class Time {
public:
    // Game seconds since start (scaled). Inside a physics step: the time of that step.
    static double time();
    // Seconds of game time this frame; inside a physics step: the fixed step.
    static float deltaTime();
    static float fixedDeltaTime(); // 0.02
    static double fixedTime();
    static float timeScale();
    // 0 pauses game time and physics steps (real-time waits still run).
    static void timeScale(float scale);
    static double realtimeSinceStartup();
    static float unscaledDeltaTime();
    static long long frameCount();
    static bool inFixedStep();
};

} // namespace Tolvane::Platform
