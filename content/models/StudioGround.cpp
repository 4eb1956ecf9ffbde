// The studio's ground, apart from the drawing code: the physics and render headers
// each declare their own bounds type and do not go into one file together.
#include "platform/engine/Core.h"
#include "platform/physics/Collider.h"

namespace Tolvane::Content {

Platform::GameObject* makeStudioGround(float topY) {
    using namespace Tolvane::Platform;
    GameObject* ground = GameObject::create("StudioGround");
    ground->position({0, topY - 0.5f, 0});
    ground->addComponent<BoxCollider>()->size = {40, 1, 40};
    return ground;
}

} // namespace Tolvane::Content
