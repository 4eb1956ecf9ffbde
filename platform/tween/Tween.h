#pragma once
// The tweening kit: moves, scales, rotations, anchored positions, colours and plain
// values that run over a number of seconds with an easing curve, a delay, a
// completion callback and cancellation, in game time (frozen at time scale 0) or in
// real time.
//
//   Tween::anchoredPosition(box, {120, 0}, 0.25f).ease(Ease::OutQuad).onComplete([=] { ... });
//   TweenHandle h = Tween::color(image, Color::clear(), 1.0f).realTime();
//   h.cancel();                       // stops where it is, no completion callback
//
// Tweens advance once per frame, at the start of the frame (right after input). A
// tween takes its start value when it begins (after its delay). A tween whose target
// object is destroyed ends silently; so does one cancelled by cancel() or cancelAll().

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/base/Math.h"

namespace Tolvane::Platform {

class EngineSystem;
class GameObject;
class RectTransform;
class Graphic;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InSine, OutSine, InOutSine, OutBack, OutBounce };

// Eased progress for a linear progress t in [0, 1].
float applyEase(Ease ease, float t);

struct TweenState;

// A cheap handle on a tween; empty and finished handles are harmless.
class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::shared_ptr<TweenState> s) : state_(std::move(s)) {}

    // True while the tween waits for its delay or runs.
    bool active() const;
    // Stops without completing (the completion callback does not run).
    void cancel();
    TweenHandle& onComplete(std::function<void()> fn);
    TweenHandle& ease(Ease e);
    TweenHandle& delay(float seconds);
    // Real time instead of game time (real time runs on at time scale 0).
    TweenHandle& realTime(bool useRealTime = true);
    // Rounds the tweened values to whole units.
    TweenHandle& snapping(bool wholeUnits = true);

private:
    std::weak_ptr<TweenState> state_;
};

class Tween {
public:
    static TweenHandle move(GameObject* o, Vector3 worldTo, float seconds);
    static TweenHandle moveLocal(GameObject* o, Vector3 localTo, float seconds);
    static TweenHandle scale(GameObject* o, Vector3 localScaleTo, float seconds);
    static TweenHandle rotate(GameObject* o, Quaternion worldTo, float seconds);
    static TweenHandle anchoredPosition(RectTransform* r, Vector2 to, float seconds);
    static TweenHandle anchoredPositionX(RectTransform* r, float to, float seconds);
    static TweenHandle anchoredPositionY(RectTransform* r, float to, float seconds);
    // Image, RawImage, Text.
    static TweenHandle color(Graphic* g, Color to, float seconds);
    static TweenHandle alpha(Graphic* g, float to, float seconds);
    // A plain number; `owner` (optional) ties the tween to an object for cancelAll and
    // ends it when the object is destroyed.
    static TweenHandle value(float from, float to, float seconds, std::function<void(float)> onUpdate,
                             GameObject* owner = nullptr);
    // Runs `fn` once after the seconds.
    static TweenHandle delayedCall(float seconds, std::function<void()> fn, GameObject* owner = nullptr);

    // Cancels every tween on this object (and on its widgets).
    static void cancelAll(GameObject* o);
    static bool isTweening(GameObject* o);
    // Tweens waiting or running now.
    static std::size_t runningCount();

    // Advances every tween; called once per frame by the tween system.
    static void advance(float gameDelta, float realDelta);
    // That system.
    static EngineSystem& system();
};

} // namespace Tolvane::Platform
