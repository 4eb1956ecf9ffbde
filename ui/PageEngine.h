#pragma once
// The page engines of every screen. A page is a screen object with a script derived
// from one of three page bases; an engine on a common parent owns the pages below
// it and switches between them. Pages are addressed by class: changing to class T
// selects every registered page that is a T (T itself or a class derived from it).
//
//   engine            page base                 history
//   PageEngineScript  AbstractUIScript          a stack of previous pages (unbounded)
//   MessageEngineScript AbstractMessageUIScript one previous page
//   UIEngineScript    AbstractUIPageScript      one previous page
//
// An engine registers the pages below it (inactive ones included) once, when it is
// created; pages made later are not managed. A page's visibility is nothing but its
// object's own active switch.
//
//   engine->change<HomePageScript>();        page->changePage<FreePageScript>();
//   engine->goBack();                        page->isPageVisible<LoaderPageScript>();

#include <string>
#include <typeinfo>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Registry.h"

namespace Tolvane::UI {

using Platform::Component;
using Platform::Ref;

// A page class as a value: matches the pages that are a T.
template <class A>
struct PageClass {
    bool (*matches)(const A* page) = nullptr;
    const char* name = "";

    template <class T>
    static PageClass of() {
        static_assert(std::is_base_of_v<A, T>, "a page class of this engine's page base");
        return PageClass{[](const A* p) { return p && dynamic_cast<const T*>(p) != nullptr; }, typeid(T).name()};
    }
    bool operator()(const A* p) const { return matches && matches(p); }
};

// The contract of an engine over the page base A.
template <class A>
class UIEngine {
public:
    virtual ~UIEngine() = default;
    virtual void change(const PageClass<A>& t) = 0;
    virtual A* getPage(const PageClass<A>& t) = 0;
    virtual A* show(const PageClass<A>& t) = 0;
    virtual void hide(const PageClass<A>& t) = 0;
    virtual void hideAll() = 0;
    virtual void goBack() = 0;

    template <class T>
    void change() { change(PageClass<A>::template of<T>()); }
    template <class T>
    T* getPage() { return dynamic_cast<T*>(getPage(PageClass<A>::template of<T>())); }
    template <class T>
    T* show() { return dynamic_cast<T*>(show(PageClass<A>::template of<T>())); }
    template <class T>
    void hide() { hide(PageClass<A>::template of<T>()); }
};

// The contract of a page of an engine of type U (over the page base A).
template <class U, class A>
class UIEngineItem {
public:
    virtual ~UIEngineItem() = default;
    virtual bool isVisible() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void setPageEngine(U* engine) = 0;
    virtual bool isPageVisible(const PageClass<A>& e) = 0;
    virtual void showPage(const PageClass<A>& e) = 0;
    virtual void hidePage(const PageClass<A>& e) = 0;
    virtual void changePage(const PageClass<A>& e) = 0;
    virtual void goBack() = 0;

    template <class E>
    bool isPageVisible() { return isPageVisible(PageClass<A>::template of<E>()); }
    template <class E>
    void showPage() { showPage(PageClass<A>::template of<E>()); }
    template <class E>
    void hidePage() { hidePage(PageClass<A>::template of<E>()); }
    template <class E>
    void changePage() { changePage(PageClass<A>::template of<E>()); }
};

class PageEngineScript;
class MessageEngineScript;
class UIEngineScript;

// The page bases. Concrete pages override show and hide to fill or save their
// contents and call the base operation to change the visibility.
template <class Self, class Engine>
class PageBase : public Component, public UIEngineItem<Engine, Self> {
public:
    Ref<Engine> pageEngine;

    // True when the page's object is active by itself (whatever its parents are).
    bool isVisible() override { return gameObject().activeSelf(); }
    // Switches the page's object on if it is off.
    void show() override {
        if (!gameObject().activeSelf()) gameObject().setActive(true);
    }
    // Switches the page's object off if it is on.
    void hide() override {
        if (gameObject().activeSelf()) gameObject().setActive(false);
    }
    void setPageEngine(Engine* engine) final { pageEngine = engine; }
    bool isPageVisible(const PageClass<Self>& e) override;
    void showPage(const PageClass<Self>& e) override;
    void hidePage(const PageClass<Self>& e) override;
    void changePage(const PageClass<Self>& e) override;
    void goBack() override;

    using UIEngineItem<Engine, Self>::isPageVisible;
    using UIEngineItem<Engine, Self>::showPage;
    using UIEngineItem<Engine, Self>::hidePage;
    using UIEngineItem<Engine, Self>::changePage;

protected:
    PageBase() = default;
};

class AbstractUIScript : public PageBase<AbstractUIScript, PageEngineScript> {
protected:
    AbstractUIScript() = default;
};
class AbstractMessageUIScript : public PageBase<AbstractMessageUIScript, MessageEngineScript> {
protected:
    AbstractMessageUIScript() = default;
};
class AbstractUIPageScript : public PageBase<AbstractUIPageScript, UIEngineScript> {
protected:
    AbstractUIPageScript() = default;
};

namespace detail {
// Every live engine, with a function naming its visible pages (the scenario value "pages").
void registerEngine(Component* engine, std::vector<std::string> (*visibleNames)(Component*));
void unregisterEngine(Component* engine);
} // namespace detail

// What the three engines share: the pages, the current page and the switching; the
// history is each engine's own.
template <class A, class Self>
class PageEngineCore : public Component, public UIEngine<A> {
public:
    // All pages below the engine, in hierarchy order (depth first), inactive ones included.
    std::vector<Ref<A>> pages;
    // The page most recently selected.
    Ref<A> currentPage;

    void awake() override {
        pages.clear();
        for (A* p : gameObject().template getComponentsInChildren<A>(true)) pages.emplace_back(p);
        for (auto& p : pages) p->setPageEngine(static_cast<Self*>(this));
        currentPage = nullptr;
        for (auto& p : pages)
            if (p && p->gameObject().activeSelf()) {
                currentPage = p;
                break;
            }
        detail::registerEngine(this, &visibleNames);
    }
    void onDestroy() override { detail::unregisterEngine(this); }

    void change(const PageClass<A>& t) override {
        recordHistory();
        select([&](A* p) { return t(p); });
    }
    A* getPage(const PageClass<A>& t) override {
        for (auto& p : pages)
            if (A* a = p.get(); a && t(a)) return a;
        return nullptr;
    }
    A* show(const PageClass<A>& t) override {
        A* a = getPage(t);
        if (a) a->show();
        return a;
    }
    void hide(const PageClass<A>& t) override {
        if (A* a = getPage(t)) a->hide();
    }
    void hideAll() override {
        for (auto& p : snapshot())
            if (A* a = p.get()) a->hide();
    }

    using UIEngine<A>::change;
    using UIEngine<A>::getPage;
    using UIEngine<A>::show;
    using UIEngine<A>::hide;

    // The class names of the pages of this engine that are on screen.
    static std::vector<std::string> visibleNames(Component* c) {
        std::vector<std::string> out;
        for (auto& p : static_cast<Self*>(c)->pages)
            if (A* a = p.get(); a && a->gameObject().activeInHierarchy()) out.push_back(Platform::TypeRegistry::nameOf(typeid(*a)));
        return out;
    }

protected:
    virtual void recordHistory() = 0;

    // Walks all pages: each page the predicate selects becomes the current page and
    // is shown; every other page is hidden. Without a selected page the current page stays.
    template <class F>
    void select(F&& selected) {
        for (auto& p : snapshot()) {
            A* a = p.get();
            if (!a) continue;
            if (selected(a)) {
                currentPage = a;
                a->show();
            } else {
                a->hide();
            }
        }
    }
    std::vector<Ref<A>> snapshot() const { return pages; }
};

class PageEngineScript final : public PageEngineCore<AbstractUIScript, PageEngineScript> {
public:
    // Pages to go back to, the most recent last; entries may be none.
    std::vector<Ref<AbstractUIScript>> pageStack;

    void awake() override;
    // Pops the most recent page and shows it (hiding all others); a popped none hides
    // every page; an empty stack does nothing.
    void goBack() override;

protected:
    // Pushes the current page (none included) on every change.
    void recordHistory() override { pageStack.push_back(currentPage); }
};

class MessageEngineScript final : public PageEngineCore<AbstractMessageUIScript, MessageEngineScript> {
public:
    Ref<AbstractMessageUIScript> lastPage;
    // Shows lastPage (hiding all others) and remembers the page it replaced: two
    // calls toggle between two pages. Nothing without a lastPage.
    void goBack() override;

protected:
    void recordHistory() override { lastPage = currentPage; }
};

class UIEngineScript final : public PageEngineCore<AbstractUIPageScript, UIEngineScript> {
public:
    Ref<AbstractUIPageScript> lastPage;
    void goBack() override;

protected:
    void recordHistory() override { lastPage = currentPage; }
};

// --- page operations: all act on the page's own engine ---

template <class Self, class Engine>
bool PageBase<Self, Engine>::isPageVisible(const PageClass<Self>& e) {
    Engine* engine = pageEngine.get();
    if (!engine) return false;
    Self* p = engine->getPage(e);
    return p && p->isVisible();
}

template <class Self, class Engine>
void PageBase<Self, Engine>::showPage(const PageClass<Self>& e) {
    if (Engine* engine = pageEngine.get()) engine->show(e);
}

template <class Self, class Engine>
void PageBase<Self, Engine>::hidePage(const PageClass<Self>& e) {
    if (Engine* engine = pageEngine.get()) engine->hide(e);
}

template <class Self, class Engine>
void PageBase<Self, Engine>::changePage(const PageClass<Self>& e) {
    if (Engine* engine = pageEngine.get()) engine->change(e);
}

template <class Self, class Engine>
void PageBase<Self, Engine>::goBack() {
    if (Engine* engine = pageEngine.get()) engine->goBack();
}

// The class names of the visible pages of every engine, comma-separated.
std::string visiblePageNames();

} // namespace Tolvane::UI
