/*
 * Counts the children of the police cars' parent and shows the number as text. The first count
 * comes about 4 s after start, and updateDashboard queues another; both end in recount, which
 * looks the parent up afresh.
 */
#include "modes/pursuit/PoliceDashboardUI.h"

#include "core/GameLinks.h"
#include "core/GameManager.h"
#include "modes/pursuit/PolicePursuitManager.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"

namespace Wait = Tolvane::Platform::Wait;

void PoliceDashboardUI::visitFields(Tolvane::Platform::FieldVisitor& v) {
    v.field("policeContent", policeContent);
    v.field("posIndex", posIndex);
}

void PoliceDashboardUI::awake() { Tolvane::PolicePursuitManager::Instance().policeDashboardUI = this; }

void PoliceDashboardUI::start() { startRoutine(firstCount()); }

Tolvane::Platform::Routine PoliceDashboardUI::firstCount() {
    co_await Wait::seconds(3.0f);
    co_await Wait::seconds(1.0f);
    recount();
}

void PoliceDashboardUI::updateDashboard() {
    // An inactive counter queues nothing, so its text keeps the last count.
    if (gameObject().activeInHierarchy()) startRoutine(delayedCount());
}

Tolvane::Platform::Routine PoliceDashboardUI::delayedCount() {
    co_await Wait::seconds(1.0f);
    recount();
}

void PoliceDashboardUI::recount() {
    Tolvane::Platform::GameObject* content = policeContent.get();
    // The assigned parent wins; the session's holder is asked only when that is empty. The answer
    // is not stored, so a later count asks again.
    if (!content)
        if (auto* session = Tolvane::GameManager::instance().gameScript.get()) content = Tolvane::askLink(Tolvane::GameLinks::get().policeHolder, "policeHolder",
                                                static_cast<Tolvane::Platform::GameObject*>(nullptr), *session);
    if (posIndex && content) posIndex->text(std::to_string(content->childCount()) + "x");
}

TOLVANE_COMPONENT(PoliceDashboardUI, "PoliceDashboardUI")
