#pragma once
// The police counter of the driving page: "3x" for three police cars on the road.
// It registers itself with the pursuit manager, which asks for a recount after
// every passed level.

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"
#include "platform/ui/Graphic.h"

class PoliceDashboardUI : public Tolvane::Platform::Component {
public:
    // The parent of the police cars, whose children are counted (the session's
    // police holder when empty).
    Tolvane::Platform::Ref<Tolvane::Platform::GameObject> policeContent;
    // The counter's text (the card's position index).
    Tolvane::Platform::Ref<Tolvane::Platform::Text> posIndex;

    void awake() override;
    void start() override;
    void visitFields(Tolvane::Platform::FieldVisitor& v) override;
    // Recounts 1 s later.
    void updateDashboard();
    void recount();

private:
    Tolvane::Platform::Routine firstCount();
    Tolvane::Platform::Routine delayedCount();
};
