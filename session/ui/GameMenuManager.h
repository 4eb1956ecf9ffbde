#pragma once
// The in-game menu: typed access to the in-game pages and messages. This is the
// start of the class: pages and messages are found among the loaded objects by
// type (inactive ones included) and shown; the page and message engines, the online
// timer, the return to the garage and the restart come with the in-game menu.

#include <string>
#include <typeinfo>

#include "platform/base/Log.h"
#include "platform/engine/Component.h"
#include "platform/engine/World.h"

namespace Tolvane::UI::GameUI {

class GameMenuManager : public Platform::Component {
public:
    // The live manager (none outside the Game world).
    static GameMenuManager* instance();

    void awake() override;
    void onDestroy() override;

    // Answers to the session's start timer and the online race's loss.
    void onStartTimer();
    void onOnlineLost();

    template <class T>
    bool showMessage() {
        return showByType<T>("message");
    }
    template <class T>
    bool showPage() {
        return showByType<T>("page");
    }

private:
    template <class T>
    bool showByType(const char* kind) {
        T* t = Platform::Worlds::findObjectOfType<T>(true);
        if (!t) {
            Platform::Log::warning(std::string("GameMenuManager: no ") + kind + " " + typeid(T).name() +
                                   " in the loaded worlds");
            return false;
        }
        t->show();
        return true;
    }
};

} // namespace Tolvane::UI::GameUI
