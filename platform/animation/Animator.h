#pragma once
// The animator of the characters: named float parameters that scripts set every
// frame ("Vertical", "Horizontal", "Speed" ...) and a procedural walk cycle read from
// one of them: the limbs listed swing about their local X axis, in opposite pairs,
// with an amplitude and a rate that follow the parameter. Models made of parts (the
// generated characters) walk with it; a model without limbs only keeps parameters.
//
// In files:
//   {"type": "Animator", "parameters": [{"name": "Speed", "value": 0}],
//    "cycleParameter": "Speed", "limbs": ["Body/LeftLeg", "Body/RightLeg"], "swingDegrees": 35}

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace Tolvane::Platform {

class GameObject;

struct AnimatorParameter {
    std::string name;
    float value = 0;
    void visitFields(FieldVisitor& v);
};

class Animator : public Component {
public:
    std::vector<AnimatorParameter> parameters;
    float speed = 1.0f;              // playback rate of the cycle
    std::string cycleParameter = "Speed";
    std::vector<Ref<GameObject>> limbs;
    float swingDegrees = 30.0f;      // at a parameter of 1 and more
    float cyclesPerUnit = 1.5f;      // walk cycles per second at a parameter of 1

    // A parameter not declared yet is added by the first set; reading an unknown one
    // gives 0.
    void setFloat(std::string_view name, float value);
    // Moves towards the value with the given damping time (seconds), as a smoothed
    // blend would.
    void setFloat(std::string_view name, float value, float dampTime, float deltaTime);
    float getFloat(std::string_view name) const;
    bool hasParameter(std::string_view name) const;
    // Phase of the walk cycle, 0..1.
    float cyclePhase() const { return phase_; }

    void awake() override;
    void update() override;
    void visitFields(FieldVisitor& v) override;

private:
    AnimatorParameter* find(std::string_view name);
    const AnimatorParameter* find(std::string_view name) const;
    std::vector<Quaternion> rest_;
    float phase_ = 0;
};

} // namespace Tolvane::Platform
