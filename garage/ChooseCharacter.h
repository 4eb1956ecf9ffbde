#pragma once
// The character choice world: the characters stand in a row (along z, at x 2); a tap
// on one stores its name as the profile's "character" and slides the glowing marker
// and the camera rig (this object) to it; the start control ("Choose_character")
// locks the world and loads the garage through the preloader.

#include <map>
#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"

namespace Tolvane::Platform {
class Button;
class FieldVisitor;
} // namespace Tolvane::Platform

namespace Tolvane {

class ChooseCharacter : public Platform::Component {
public:
    // A finger that moved farther than this (pixels, sideways) swipes, not taps.
    static constexpr float kSwipePixels = 10.0f;

    std::vector<Platform::Ref<Platform::GameObject>> charArray;
    Platform::Ref<Platform::GameObject> glowPanel;
    Platform::Ref<Platform::Button> startButton;
    Platform::Ref<Platform::GameObject> loaderPanel;
    Platform::Ref<Platform::GameObject> goToTransform;
    float transitionSpeed = 6.0f;
    bool locked = false;
    std::string characterName;
    std::uint32_t layerMask = 0;
    std::map<std::string, Platform::Ref<Platform::GameObject>> characterDictionary;
    Platform::Vector3 goToPos;

    // The stored "character", the middle of the row by default.
    std::string ChoosedCharacter() const;
    void ChoosedCharacter(const std::string& name);

    void start() override;
    void update() override;
    void visitFields(Platform::FieldVisitor& v) override;

    void setLocked(bool state) { locked = state; }
    void callChangeCameraPositionCorutine(Platform::GameObject* target);

    // The pointer went down / up over the named character (empty: over none).
    void pointerDown(const std::string& hitName);
    void pointerUp(const std::string& hitName);

private:
    std::string characterUnderPointer() const;
};

} // namespace Tolvane
