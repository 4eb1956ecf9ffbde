/*
 * Keeps named float parameters and swings a model's limbs from one of them. Scripts write values
 * through setFloat; each update reads the cycle parameter, advances the phase and sets the limbs'
 * rotations. awake must run first, because the swing is applied to the rest rotations it stores.
 */
#include "platform/animation/Animator.h"

#include <cmath>

#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Time.h"

namespace Tolvane::Platform {

void AnimatorParameter::visitFields(FieldVisitor& v) {
    v.field("name", name);
    v.field("value", value);
}

void Animator::visitFields(FieldVisitor& v) {
    v.field("parameters", parameters);
    v.field("speed", speed);
    v.field("cycleParameter", cycleParameter);
    v.field("limbs", limbs);
    v.field("swingDegrees", swingDegrees);
    v.field("cyclesPerUnit", cyclesPerUnit);
}

// The pointer is valid only until a parameter is added, since the vector may then move its
// elements.
AnimatorParameter* Animator::find(std::string_view name) {
    for (auto& p : parameters)
        if (p.name == name) return &p;
    return nullptr;
}

const AnimatorParameter* Animator::find(std::string_view name) const {
    for (const auto& p : parameters)
        if (p.name == name) return &p;
    return nullptr;
}

void Animator::setFloat(std::string_view name, float value) {
    if (name.empty()) return;
    if (!std::isfinite(value)) {
        Log::warning("Animator: " + std::string(name) + " is not a number; unchanged");
        return;
    }
    if (AnimatorParameter* p = find(name)) p->value = value;
    else parameters.push_back({std::string(name), value});
}

void Animator::setFloat(std::string_view name, float value, float dampTime, float deltaTime) {
    if (dampTime <= 0 || deltaTime <= 0) return setFloat(name, value);
    // An unknown parameter starts from 0. With equal delta and damping times, one step covers
    // about 63% of the gap: from 0 towards 1 gives 0.632.
    const float current = getFloat(name);
    // Exponential approach: the same curve at any frame rate.
    setFloat(name, current + (value - current) * (1.0f - std::exp(-deltaTime / dampTime)));
}

float Animator::getFloat(std::string_view name) const {
    const AnimatorParameter* p = find(name);
    return p ? p->value : 0.0f;
}

bool Animator::hasParameter(std::string_view name) const { return find(name) != nullptr; }

void Animator::awake() {
    rest_.clear();
    // A missing limb still gets an entry, so both lists keep the same indexes.
    for (const auto& l : limbs) rest_.push_back(l ? l->localRotation() : Quaternion::identity());
}

void Animator::update() {
    const float drive = std::abs(getFloat(cycleParameter));
    phase_ += drive * cyclesPerUnit * speed * Time::deltaTime();
    // Keeps the fraction only, also when running backwards: -0.1 becomes 0.9.
    phase_ -= std::floor(phase_);
    // Above 1 the parameter speeds up the cycle but no longer widens the swing; at 0 the limbs
    // return to rest.
    const float amplitude = swingDegrees * Mathf::clamp01(drive);
    for (std::size_t i = 0; i < limbs.size() && i < rest_.size(); ++i) {
        if (!limbs[i]) continue;
        const float sign = (i % 2 == 0) ? 1.0f : -1.0f;
        const float angle = sign * amplitude * std::sin(phase_ * 2.0f * kPi);
        // Built from the rest rotation, not the current one, so the swing does not accumulate from
        // frame to frame.
        limbs[i]->localRotation(rest_[i] * Quaternion::euler(angle, 0, 0));
    }
}

} // namespace Tolvane::Platform

TOLVANE_COMPONENT(Tolvane::Platform::Animator, "Animator")
