#pragma once
// The intro world's loading spinner: hidden when created, shown by enableLoader; the
// icon turns clockwise at `speed` degrees a second. It can hold the activation of a
// pending world load (asyncLoad) until EnableScene.

#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"
#include "platform/engine/World.h"

class IntroLoader : public Tolvane::Platform::Component {
public:
    std::string sceneToLoad;
    Tolvane::Platform::Ref<Tolvane::Platform::GameObject> loaderHolder;
    Tolvane::Platform::Ref<Tolvane::Platform::GameObject> loaderIcon;
    float speed = 0;
    std::shared_ptr<Tolvane::Platform::WorldLoad> asyncLoad;

    void awake() override;
    void update() override;
    void enableLoader();
    void EnableScene();
    void LoadSceneAfterAnimation();
    void visitFields(Tolvane::Platform::FieldVisitor& v) override;

private:
    Tolvane::Platform::Routine holdUntilLoaded();
};
