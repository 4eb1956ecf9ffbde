#pragma once
// A world script with the settings of an additive load; it has no behaviour.

#include <string>
#include <vector>

#include "platform/engine/Component.h"

class AdditiveSceneLoader : public Tolvane::Platform::Component {
public:
    std::vector<std::string> scenesToUnload;
    std::string sceneToLoad;
    bool isLoading = false;

    void visitFields(Tolvane::Platform::FieldVisitor& v) override;
};
