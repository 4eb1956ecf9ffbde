#pragma once
// The native-bridge object: the first one survives world changes and sets the
// analytics front up; later copies remove themselves.

#include "platform/engine/Component.h"

namespace Tolvane {

class NativeController : public Platform::Component {
public:
    static inline bool firstObject = true;

    void awake() override;
    void start() override;
};

} // namespace Tolvane
