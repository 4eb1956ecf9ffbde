/*
 * Runs timed changes of transforms, widget positions, colours and plain numbers. Each factory puts
 * a shared TweenState in one list, with callbacks that read the start value and write the eased
 * one. advance() walks the list, step() moves each state on, and finished states are erased after
 * the walk. Handles hold weak references, so the list keeps a tween alive. Cancelling sets a flag
 * and leaves the list alone, so callbacks may cancel during the walk.
 */
#include "platform/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace Tolvane::Platform {

struct TweenState {
    Ref<GameObject> owner;
    // Tells a tween that never had an owner from one whose owner was destroyed; `owner` is empty
    // in both cases.
    bool hasOwner = false;
    float duration = 0;
    float delay = 0;
    float elapsed = 0;   // time since the start, delay included
    Ease ease = Ease::Linear;
    bool realTime = false;
    bool snapping = false;
    bool begun = false;
    bool finished = false;
    // Takes the start value; then applies an eased progress (0..1).
    std::function<void()> begin;
    // OutBack passes values above 1 before it settles, so an apply callback must cope with
    // overshoot.
    std::function<void(float)> apply;
    std::function<void()> complete;
};

namespace {

class TweenSystem final : public EngineSystem {
public:
    FramePhase phase() const override { return FramePhase::Tweens; }
    void beginFrame() override { Tween::advance(Time::deltaTime(), Time::unscaledDeltaTime()); }
};

struct TweenRegistry {
    std::vector<std::shared_ptr<TweenState>> running;
    TweenSystem system;
};

// Built on first use, so tweens can be made before this file's own statics would be ready.
TweenRegistry& reg() {
    static TweenRegistry r;
    return r;
}

} // namespace

EngineSystem& Tween::system() { return reg().system; }

namespace {

// std::round takes halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
float snap(float v, bool on) { return on ? std::round(v) : v; }

// Lists the state before the caller has filled in its callbacks, which works because nothing steps
// it until the next advance(). The system is offered to the engine on each new tween, as the
// engine may not have existed earlier; without one, tweens move only when advance() is called
// directly.
std::shared_ptr<TweenState> makeTween(GameObject* owner, float seconds) {
    auto s = std::make_shared<TweenState>();
    s->owner = owner;
    s->hasOwner = owner != nullptr;
    s->duration = std::max(0.0f, seconds);
    reg().running.push_back(s);
    if (Engine::exists()) Engine::instance().addSystem(&reg().system);
    return s;
}

// Four parabolas that meet at height 1, at t = 1/2.75, 2/2.75 and 2.5/2.75. The later ones shift t
// to their own lowest point and add its height. For t = 0.5 the shift gives about -0.045, and the
// result is 0.0156 + 0.75 = 0.766.
float bounceOut(float t) {
    const float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// Runs one tween for the time step; false once it is over.
bool step(TweenState& s, float gameDelta, float realDelta) {
    // A callback of an earlier tween in the same pass may have cancelled this one.
    if (s.finished) return false;
    if (s.hasOwner && !s.owner) {
        s.finished = true; // target destroyed: end silently
        return false;
    }
    s.elapsed += s.realTime ? realDelta : gameDelta;
    if (s.elapsed < s.delay) return true;
    if (!s.begun) {
        s.begun = true;
        if (s.begin) s.begin();
    }
    // Time beyond the delay already counts: delay 0.5, duration 2 and elapsed 0.6 give t = 0.05. A
    // zero duration goes straight to 1 and avoids the division.
    float t = s.duration <= 0 ? 1.0f : Mathf::clamp01((s.elapsed - s.delay) / s.duration);
    if (s.apply) s.apply(applyEase(s.ease, t));
    // apply can run caller code that destroys the owner, so this is checked again before
    // completing.
    if (s.hasOwner && !s.owner) {
        s.finished = true;
        return false;
    }
    if (t >= 1.0f) {
        s.finished = true;
        if (s.complete) {
            // Moved to a local because the callback may cancel its own tween, which clears
            // `complete` while it runs. `finished` is already set, so the callback sees this tween
            // as over.
            auto fn = std::move(s.complete);
            fn();
        }
        return false;
    }
    return true;
}

} // namespace

float applyEase(Ease e, float t) {
    t = Mathf::clamp01(t);
    switch (e) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    // The two halves meet at 0.5: both formulas give 0.5 for t = 0.5.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    // Overshoots and comes back: t = 0.5 gives about 1.088, t = 1 gives 1.
    case Ease::OutBack: {
        const float c1 = 1.70158f, c3 = c1 + 1;
        return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
    }
    case Ease::OutBounce: return bounceOut(t);
    }
    return t;
}

// ---------------------------------------------------------------- TweenHandle

bool TweenHandle::active() const {
    auto s = state_.lock();
    return s && !s->finished && (!s->hasOwner || s->owner);
}

// The state stays listed until the next advance() erases it.
void TweenHandle::cancel() {
    if (auto s = state_.lock()) {
        s->finished = true;
        // Needed as well as the flag: step() tests `complete` after apply, so a cancel from inside
        // the last apply would otherwise still complete.
        s->complete = nullptr;
    }
}

// Holds one callback, so a second call replaces the first. On a delayedCall it replaces the
// delayed function itself.
TweenHandle& TweenHandle::onComplete(std::function<void()> fn) {
    if (auto s = state_.lock()) s->complete = std::move(fn);
    return *this;
}

TweenHandle& TweenHandle::ease(Ease e) {
    if (auto s = state_.lock()) s->ease = e;
    return *this;
}

// Ignored once the tween has begun, because progress is computed from elapsed minus delay and the
// value would jump.
TweenHandle& TweenHandle::delay(float seconds) {
    if (auto s = state_.lock())
        if (!s->begun) s->delay = std::max(0.0f, seconds);
    return *this;
}

TweenHandle& TweenHandle::realTime(bool useRealTime) {
    if (auto s = state_.lock()) s->realTime = useRealTime;
    return *this;
}

// Read by the move, anchored position and value tweens; scale, rotation, colour and alpha do not
// use it.
TweenHandle& TweenHandle::snapping(bool wholeUnits) {
    if (auto s = state_.lock()) s->snapping = wholeUnits;
    return *this;
}

// ---------------------------------------------------------------- Tween

TweenHandle Tween::move(GameObject* o, Vector3 to, float seconds) {
    if (!o || !o->alive()) return {};
    auto s = makeTween(o, seconds);
    // Shared because begin writes the start value and apply reads it, each from its own closure.
    auto from = std::make_shared<Vector3>();
    // A raw pointer, since a shared_ptr captured in the state's own callbacks would form a cycle
    // and keep the state from being freed.
    TweenState* raw = s.get();
    s->begin = [raw, from] { *from = raw->owner->position(); };
    s->apply = [raw, from, to](float t) {
        // Unclamped, so that OutBack can run past the target and return.
        Vector3 v = Vector3::lerpUnclamped(*from, to, t);
        if (raw->snapping) v = {std::round(v.x), std::round(v.y), std::round(v.z)};
        raw->owner->position(v);
    };
    return TweenHandle(s);
}

TweenHandle Tween::moveLocal(GameObject* o, Vector3 to, float seconds) {
    if (!o || !o->alive()) return {};
    auto s = makeTween(o, seconds);
    auto from = std::make_shared<Vector3>();
    TweenState* raw = s.get();
    s->begin = [raw, from] { *from = raw->owner->localPosition(); };
    s->apply = [raw, from, to](float t) {
        Vector3 v = Vector3::lerpUnclamped(*from, to, t);
        if (raw->snapping) v = {std::round(v.x), std::round(v.y), std::round(v.z)};
        raw->owner->localPosition(v);
    };
    return TweenHandle(s);
}

TweenHandle Tween::scale(GameObject* o, Vector3 to, float seconds) {
    if (!o || !o->alive()) return {};
    auto s = makeTween(o, seconds);
    auto from = std::make_shared<Vector3>();
    TweenState* raw = s.get();
    s->begin = [raw, from] { *from = raw->owner->localScale(); };
    s->apply = [raw, from, to](float t) { raw->owner->localScale(Vector3::lerpUnclamped(*from, to, t)); };
    return TweenHandle(s);
}

TweenHandle Tween::rotate(GameObject* o, Quaternion to, float seconds) {
    if (!o || !o->alive()) return {};
    auto s = makeTween(o, seconds);
    auto from = std::make_shared<Quaternion>();
    TweenState* raw = s.get();
    s->begin = [raw, from] { *from = raw->owner->rotation(); };
    s->apply = [raw, from, to](float t) { raw->owner->rotation(Quaternion::slerp(*from, to, t)); };
    return TweenHandle(s);
}

namespace {

// `x` and `y` choose the axes to write. The other axis is read afresh at each step and put back,
// so an X and a Y tween can run on one rect together.
TweenHandle anchored(RectTransform* r, Vector2 to, bool x, bool y, float seconds) {
    if (!r || !r->alive()) return {};
    auto s = makeTween(&r->gameObject(), seconds);
    auto from = std::make_shared<Vector2>();
    // Held apart from the owner because the component may go while its object lives; the tween
    // then writes nothing but still completes.
    Ref<RectTransform> rect(r);
    TweenState* raw = s.get();
    s->begin = [rect, from] {
        if (rect) *from = rect->anchoredPosition();
    };
    s->apply = [raw, rect, from, to, x, y](float t) {
        if (!rect) return;
        Vector2 now = rect->anchoredPosition();
        if (x) now.x = snap(from->x + (to.x - from->x) * t, raw->snapping);
        if (y) now.y = snap(from->y + (to.y - from->y) * t, raw->snapping);
        rect->anchoredPosition(now);
    };
    return TweenHandle(s);
}

} // namespace

TweenHandle Tween::anchoredPosition(RectTransform* r, Vector2 to, float seconds) { return anchored(r, to, true, true, seconds); }
// The 0 only fills the unused axis and is never applied.
TweenHandle Tween::anchoredPositionX(RectTransform* r, float to, float seconds) { return anchored(r, {to, 0}, true, false, seconds); }
TweenHandle Tween::anchoredPositionY(RectTransform* r, float to, float seconds) { return anchored(r, {0, to}, false, true, seconds); }

TweenHandle Tween::color(Graphic* g, Color to, float seconds) {
    if (!g || !g->alive()) return {};
    auto s = makeTween(&g->gameObject(), seconds);
    auto from = std::make_shared<Color>();
    Ref<Graphic> graphic(g);
    s->begin = [graphic, from] {
        if (graphic) *from = graphic->color();
    };
    s->apply = [graphic, from, to](float t) {
        if (!graphic) return;
        graphic->color(Color{from->r + (to.r - from->r) * t, from->g + (to.g - from->g) * t,
                             from->b + (to.b - from->b) * t, from->a + (to.a - from->a) * t});
    };
    return TweenHandle(s);
}

TweenHandle Tween::alpha(Graphic* g, float to, float seconds) {
    if (!g || !g->alive()) return {};
    auto s = makeTween(&g->gameObject(), seconds);
    auto from = std::make_shared<float>();
    Ref<Graphic> graphic(g);
    s->begin = [graphic, from] {
        if (graphic) *from = graphic->color().a;
    };
    s->apply = [graphic, from, to](float t) {
        if (!graphic) return;
        // Takes the current colour at each step, so changes made elsewhere to r, g and b survive.
        Color c = graphic->color();
        c.a = *from + (to - *from) * t;
        graphic->color(c);
    };
    return TweenHandle(s);
}

// Needs no begin callback, as the start is given. An owner that is no longer alive yields an empty
// handle, while a null owner is allowed.
TweenHandle Tween::value(float from, float to, float seconds, std::function<void(float)> onUpdate, GameObject* owner) {
    if (owner && !owner->alive()) return {};
    auto s = makeTween(owner, seconds);
    TweenState* raw = s.get();
    s->apply = [raw, from, to, fn = std::move(onUpdate)](float t) {
        if (fn) fn(snap(from + (to - from) * t, raw->snapping));
    };
    return TweenHandle(s);
}

// A zero-length tween with no apply: step() completes it in the first pass where elapsed reaches
// the delay. Even 0 seconds waits for an advance(), and a destroyed owner drops the call.
TweenHandle Tween::delayedCall(float seconds, std::function<void()> fn, GameObject* owner) {
    if (owner && !owner->alive()) return {};
    auto s = makeTween(owner, 0);
    s->delay = std::max(0.0f, seconds);
    s->complete = std::move(fn);
    return TweenHandle(s);
}

// Widget tweens are found too, because their owner is the widget's GameObject. Tweens without an
// owner are not touched.
void Tween::cancelAll(GameObject* o) {
    if (!o) return;
    for (auto& s : reg().running)
        if (s->hasOwner && s->owner.get() == o) {
            s->finished = true;
            s->complete = nullptr;
        }
}

bool Tween::isTweening(GameObject* o) {
    if (!o) return false;
    for (auto& s : reg().running)
        if (!s->finished && s->hasOwner && s->owner.get() == o) return true;
    return false;
}

// Can be less than the list's size, since finished tweens stay listed until the next erase.
std::size_t Tween::runningCount() {
    std::size_t n = 0;
    for (auto& s : reg().running)
        if (!s->finished && (!s->hasOwner || s->owner)) ++n;
    return n;
}

void Tween::advance(float gameDelta, float realDelta) {
    auto& list = reg().running;
    // Tweens started by callbacks during this pass join from the next frame.
    std::size_t n = list.size();
    // Indexed because callbacks may append and reallocate the list. The size test covers a nested
    // advance() that shrinks it.
    for (std::size_t i = 0; i < n && i < list.size(); ++i) {
        // The copy keeps the state alive through its step even if the list changes.
        std::shared_ptr<TweenState> s = list[i];
        step(*s, gameDelta, realDelta);
    }
    std::erase_if(list, [](const std::shared_ptr<TweenState>& s) { return s->finished; });
}

} // namespace Tolvane::Platform
