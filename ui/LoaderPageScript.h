#pragma once
// The loader page, shown while a world loads: its circle turns clockwise at 500
// degrees a second; showing it hides the banner and pauses the game's sounds.

#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "ui/AbstractUIScript.h"

namespace Tolvane::UI {

class LoaderPageScript : public AbstractUIScript {
public:
    Platform::Ref<Platform::GameObject> loaderCircle;

    void show() override;
    void update() override;
    void visitFields(Platform::FieldVisitor& v) override;
};

// The same turning circle on its own.
class LoaderCyrcleScript : public Platform::Component {
public:
    Platform::Ref<Platform::GameObject> loaderCircle;

    void update() override;
    void visitFields(Platform::FieldVisitor& v) override;
};

// Turns a loader circle by one frame.
void turnLoaderCircle(Platform::GameObject* circle);

} // namespace Tolvane::UI
