#pragma once
// Low-poly people and bicycles: bodies from boxes and capsule-like prisms with their
// joints at the mesh origins (a leg hangs from the hip, an arm from the shoulder), so
// that a pose turns the limb objects about their origins.

#include <string>
#include <vector>

#include "content/models/LowPoly.h"
#include "platform/base/Math.h"
#include "platform/engine/Component.h"

namespace Tolvane::Content {

struct CharacterDesign {
    std::string name;
    Platform::Color skin, hair, shirt, trousers, shoes, bicycle;
    float height = 1.0f;     // scale of the whole body, 0.85 .. 1.15
    float build = 1.0f;      // shoulder and hip width, 0.8 .. 1.25
    int hairStyle = 0;       // 0 short, 1 long, 2 cap
};

// The playable characters, in the order they stand in the character choice.
const std::vector<CharacterDesign>& characterDesigns();

// Body parts (metres at scale 1).
inline constexpr float kLegLength = 0.86f;
inline constexpr float kArmLength = 0.66f;
inline constexpr float kTorsoLength = 0.6f;
LowPolyMesh buildTorso();
LowPolyMesh buildLeg();
LowPolyMesh buildArm();
LowPolyMesh buildHead();
LowPolyMesh buildHair(int style);
LowPolyMesh buildHand();  // hangs from the wrist
LowPolyMesh buildEyes();

// Bicycle parts: the frame, a wheel (radius 0.34, axle along X), bars and saddle.
LowPolyMesh buildBicycleFrame();
LowPolyMesh buildBicycleWheel();
LowPolyMesh buildBicycleBars();

// Swings a character's limbs: a walk while its object moves, an idle sway while it
// stands. It looks for "Model/Leg_Left", "Model/Leg_Right", "Model/Torso" and the
// arms "Model/Torso/Arm_Left" and "Arm_Right", and leaves out any that is missing.
class CharacterPose : public Platform::Component {
public:
    float walkSwing = 32;      // degrees of a leg's swing at walking pace
    float strideLength = 1.3f; // metres per full stride
    float idleSway = 3;        // degrees

    // The pose shown: 0 idle, 1 walking.
    float walkBlend() const { return blend_; }

    void visitFields(Platform::FieldVisitor& v) override;
    void start() override;
    void update() override;

private:
    Platform::Ref<Platform::GameObject> legL_, legR_, armL_, armR_, torso_;
    Platform::Vector3 last_;
    float phase_ = 0, blend_ = 0, idleTime_ = 0, torsoY_ = 0;
};

} // namespace Tolvane::Content
