/*
 * Keeps one list of the live page engines, from which the names of the pages on screen are
 * gathered, and implements each engine's way back. Engines enter the list in awake and leave it in
 * onDestroy. Going back calls select directly rather than change, so the step back is not itself
 * recorded as history.
 */
#include "ui/PageEngine.h"

#include <algorithm>
#include <optional>

#include "platform/engine/Registry.h"

namespace Tolvane::UI {

namespace {

struct LiveEngine {
    Component* engine;
    Ref<Component> ref;
    std::vector<std::string> (*visible)(Component*);
};

std::vector<LiveEngine>& live() {
    static std::vector<LiveEngine> l;
    return l;
}

} // namespace

void detail::registerEngine(Component* c, std::vector<std::string> (*visible)(Component*)) {
    // Dropping this engine's earlier entry keeps a repeated awake from listing it twice.
    std::erase_if(live(), [&](const LiveEngine& l) { return l.engine == c || !l.ref; });
    live().push_back(LiveEngine{c, Ref<Component>(c), visible});
}

void detail::unregisterEngine(Component* c) {
    std::erase_if(live(), [&](const LiveEngine& l) { return l.engine == c; });
}

std::string visiblePageNames() {
    std::vector<std::string> names;
    for (const LiveEngine& l : live()) {
        if (!l.ref) continue;
        for (auto& n : l.visible(l.engine))
            if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    }
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ",") + n;
    return out;
}

// ---------------------------------------------------------------- history

void PageEngineScript::awake() {
    PageEngineCore::awake();
    pageStack.clear();
}

void PageEngineScript::goBack() {
    if (pageStack.empty()) return;
    Ref<AbstractUIScript> popped = pageStack.back();
    pageStack.pop_back();
    AbstractUIScript* target = popped.get();
    // After changes from A to B to C the stack holds A, B; this shows B and leaves A. A null
    // target matches no page, so all are hidden and currentPage stays.
    select([&](AbstractUIScript* p) { return target && p == target; });
}

void MessageEngineScript::goBack() {
    AbstractMessageUIScript* target = lastPage.get();
    if (!target) return;
    // Saved first because select overwrites currentPage.
    Ref<AbstractMessageUIScript> remembered = currentPage;
    select([&](AbstractMessageUIScript* p) { return p == target; });
    lastPage = remembered;
}

void UIEngineScript::goBack() {
    AbstractUIPageScript* target = lastPage.get();
    // Unlike a popped none in PageEngineScript, this leaves the visible pages alone.
    if (!target) return;
    Ref<AbstractUIPageScript> remembered = currentPage;
    select([&](AbstractUIPageScript* p) { return p == target; });
    lastPage = remembered;
}

} // namespace Tolvane::UI

TOLVANE_COMPONENT(Tolvane::UI::PageEngineScript, "PageEngineScript")
TOLVANE_COMPONENT(Tolvane::UI::MessageEngineScript, "MessageEngineScript")
TOLVANE_COMPONENT(Tolvane::UI::UIEngineScript, "UIEngineScript")
