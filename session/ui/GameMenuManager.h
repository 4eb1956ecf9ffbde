#pragma once
// The in-game menu: owns the in-game page engine and message engine and gives every
// in-game script a typed way to switch pages and show messages; the online race
// timer, the return to the garage and the restart of a session.

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"
#include "ui/PageEngine.h"

namespace Tolvane::UI::GameUI {

class GameMenuManager : public Platform::Component {
public:
    // The live manager (none outside the Game world).
    static GameMenuManager* instance();

    Platform::Ref<Platform::GameObject> moneyPanel;
    Platform::Ref<PageEngineScript> pageEngine;
    Platform::Ref<MessageEngineScript> messageEngine;

    void awake() override;
    void start() override;
    void onDestroy() override;
    void visitFields(Platform::FieldVisitor& v) override;

    // Answers to the session's start timer and the online race's loss.
    void onStartTimer();
    void onOnlineLost();

    template <class T>
    void changePage() {
        if (auto* e = pageEngine.get()) e->change<T>();
    }
    template <class T>
    bool showPage() {
        auto* e = pageEngine.get();
        return e && e->show<T>() != nullptr;
    }
    template <class T>
    void hidePage() {
        if (auto* e = pageEngine.get()) e->hide<T>();
    }
    template <class T>
    bool isPageActive() {
        auto* e = pageEngine.get();
        auto* p = e ? e->getPage<T>() : nullptr;
        return p && p->isVisible();
    }
    template <class T>
    bool showMessage() {
        auto* e = messageEngine.get();
        return e && e->show<T>() != nullptr;
    }
    template <class T>
    void hideMessage() {
        if (auto* e = messageEngine.get()) e->hide<T>();
    }
    template <class T>
    bool isMessageActive() {
        auto* e = messageEngine.get();
        auto* p = e ? e->getPage<T>() : nullptr;
        return p && p->isVisible();
    }
    void hideAllPages();

    // The online race timer: from now, every frame, the elapsed game time goes to
    // the game UI's timer texts until stopped.
    void startOnlinetimer();
    void stopInvokeonlineTimer();
    void setTimer(float timer);
    bool onlineTimerRunning() const { return timer_.running(); }

    // Back to the garage: loader page, the "back_to_garage" interstitial, the game
    // manager's return.
    void backToGarage();
    // The same game type again with a fresh Game world.
    void restartGame();

private:
    Platform::Routine onlineTimer();
    Platform::RoutineHandle timer_;
};

} // namespace Tolvane::UI::GameUI
