// The kits as world and template files make them: every component by its name, its
// fields by their names and its references by paths inside the file.

#include "platform/animation/Animator.h"
#include "platform/character/ThirdPerson.h"
#include "platform/engine/Template.h"
#include "platform/physics/CharacterController.h"
#include "tests/kits/kits_fixture.h"

namespace Tolvane::Testing {
namespace {

// Builds the kits from JSON text through Template, then plays them to show that the fields and
// references read from it really work. fromJson turns the text into a template or returns null
// when a field is bad, and instantiate makes the objects in the scene. References are written as
// paths that begin with the name of the root object, and they end up as the object or the
// component that the field calls for. The ground has to exist before the bicycle or the walker is
// placed on it.
TEST_F(KitsTest, ABicycleTemplateRidesFromItsHub) {
    // The controller names children that appear later in the text, so its references can be
    // resolved only after those objects exist. Vertical is already 1 in the hub, which sets the
    // bicycle riding without any input from the test.
    auto tpl = Template::fromJson(R"({"objects": [{"name": "Bicycle", "components": [
        {"type": "Rigidbody", "mass": 90, "centerOfMass": [0, 0.6, 0]},
        {"type": "controlHub", "Vertical": 1},
        {"type": "BicycleController", "frontWheel": "Bicycle/FrontMount", "rearWheel": "Bicycle/RearMount",
         "frontWheelModel": "Bicycle/FrontWheel", "rearWheelModel": "Bicycle/RearWheel", "fork": "Bicycle/Fork",
         "maxSpeed": 20}],
      "children": [
        {"name": "Frame", "position": [0, 0.9, 0], "components": [{"type": "BoxCollider", "size": [0.3, 0.5, 1.1]}]},
        {"name": "FrontMount", "position": [0, 0.5, 0.55], "components": [
          {"type": "WheelCollider", "radius": 0.35, "mass": 3, "suspensionDistance": 0.12, "spring": 12000, "damper": 1200}]},
        {"name": "RearMount", "position": [0, 0.5, -0.55], "components": [
          {"type": "WheelCollider", "radius": 0.35, "mass": 3, "suspensionDistance": 0.12, "spring": 12000, "damper": 1200}]},
        {"name": "FrontWheel"}, {"name": "RearWheel"}, {"name": "Fork", "position": [0, 0.9, 0.5]},
        {"name": "Eyes", "components": [{"type": "BicycleCamera", "bicycle": "Bicycle", "rollFollow": 0.5}]}]}]})",
                                  "bicycle");
    // A fatal check, because the template is dereferenced just below.
    ASSERT_NE(tpl, nullptr);
    flatGround(1000);
    GameObject* bike = tpl->instantiate({0, 0.1f, 0}, Quaternion::identity());
    auto* ride = bike->getComponent<BicycleController>();
    ASSERT_NE(ride, nullptr);
    ASSERT_NE(ride->input(), nullptr) << "the hub on the same object";
    EXPECT_EQ(ride->input()->Vertical, 1.0f);
    EXPECT_EQ(ride->maxSpeed, 20.0f);
    EXPECT_EQ(ride->fork.get(), bike->findChild("Fork"));
    // The text gives only the object's path, yet the camera's field holds the controller found on
    // that object.
    EXPECT_EQ(bike->findChild("Eyes")->getComponent<BicycleCamera>()->bicycle.get(), ride);
    // 400 frames of 0.02 s are eight seconds, long enough to settle near the maxSpeed of 20 set in
    // the text.
    engine->runFrames(400, 0.02f);
    EXPECT_GT(bike->position().z, 20.0f);
    EXPECT_NEAR(ride->speed(), 20.0f, 1.5f) << "its own top speed";
    EXPECT_LT(std::abs(ride->lean()), 2.0f);
}

TEST_F(KitsTest, AStickScreenAndAWalkingCharacterFromFilesWalkTogether) {
    auto screen = Template::fromJson(R"({"objects": [{"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
      "children": [{"name": "Stick", "components": [
          {"type": "RectTransform", "sizeDelta": [200, 200], "anchoredPosition": [-300, -100]},
          {"type": "Image"},
          {"type": "FixedJoystick", "background": "Canvas/Stick", "handle": "Canvas/Stick/Knob", "deadZone": 0.1,
           "axisOptions": "Vertical"}],
        "children": [{"name": "Knob", "components": [{"type": "RectTransform", "sizeDelta": [50, 50]}, {"type": "Image"}]}]}]}]})",
                                     "screen");
    // The character names its animator by the path of its own object, although the Animator comes
    // after it in the component list. No joystick is named, so it has to pick up the one on the
    // screen.
    auto person = Template::fromJson(R"({"objects": [{"name": "Person", "components": [
        {"type": "CharacterController", "radius": 0.3, "height": 1.8},
        {"type": "ThirdPersonCharacter", "walkSpeed": 2, "animator": "Person"},
        {"type": "Animator", "limbs": ["Person/LeftLeg", "Person/RightLeg"], "swingDegrees": 25}],
      "children": [{"name": "LeftLeg"}, {"name": "RightLeg"}]}]})",
                                     "person");
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(person, nullptr);
    flatGround();
    GameObject* canvas = screen->instantiate();
    GameObject* walker = person->instantiate({0, 0.95f, 0}, Quaternion::identity());
    auto* stick = canvas->findChild("Stick")->getComponent<FixedJoystick>();
    ASSERT_NE(stick, nullptr);
    EXPECT_EQ(stick->axisOptions, JoystickAxes::Vertical);
    // findChild takes a path relative to the canvas, so the leading "Canvas/" of the text is
    // dropped here. The handle resolves to the Image on the knob and not to the object.
    EXPECT_EQ(stick->handle.get(), canvas->findChild("Stick/Knob")->getComponent<Image>());
    frames(1);
    finger(1, at(-300, -100), TouchPhase::Began);
    // The finger sits 50 to the right and 100 above the centre. Vertical must be exactly full, so
    // the sideways part is dropped before the length is limited; limiting first would leave about
    // 0.89.
    finger(1, at(-250, 0), TouchPhase::Moved);
    EXPECT_NEAR(stick->Vertical(), 1.0f, 1e-4f);
    EXPECT_EQ(stick->Horizontal(), 0.0f) << "vertical only, as the file says";
    frames(120);
    EXPECT_NEAR(walker->position().z, 4.0f, 0.15f) << "2 m/s for two seconds, with the screen's stick";
    auto* anim = walker->getComponent<Animator>();
    EXPECT_NEAR(anim->getFloat("Speed"), 1.0f, 1e-4f);
    // The legs were made without a rotation, so identity is their rest pose. A turn away from it
    // shows the whole chain at work: the stick moves the character, the character sets Speed and
    // the animator swings the limbs.
    EXPECT_GT(Quaternion::angle(walker->findChild("LeftLeg")->localRotation(), Quaternion::identity()), 1.0f)
        << "the legs swing";
}

TEST_F(KitsTest, AKitComponentWithABadFieldFailsTheFileAndNamesIt) {
    // The capture has to be in place before the text is parsed, since the error is logged during
    // fromJson.
    LogCapture log;
    auto tpl = Template::fromJson(R"({"objects": [{"name": "Stick", "components": [
        {"type": "FixedJoystick", "axisOptions": "Diagonal"}]}]})",
                                  "badstick");
    // One bad value rejects the whole template, and the stick does not fall back to a default axis
    // setting.
    EXPECT_EQ(tpl, nullptr) << "a stick with an unknown axis option is not built";
    EXPECT_TRUE(log.contains("FixedJoystick") && log.contains("axisOptions") && log.contains("Diagonal"))
        << "the error names the component, the field and the value";
}

} // namespace
} // namespace Tolvane::Testing
