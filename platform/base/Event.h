#pragma once
// Class-wide multicast events. A handler is a member function of an object, a free
// function or a callable; the same handler added twice runs twice, and removing it
// once leaves one. Raising an event calls the handlers it had when it was raised, less
// those removed meanwhile, so handlers may add or remove handlers (of this or any
// event) while it runs: a handler added during a raise runs from the next one.
//
// Lifetimes:
//  - A member handler of an engine object (anything with the engine's life flag,
//    control(), as every Object has) holds the object the way a Ref does: once the
//    object is destroyed the handler is skipped and dropped, never called, even while
//    the object's memory lives on to the end of the frame.
//  - A lambda is added through a Subscription: the handle removes it when it goes
//    away (or on unsubscribe()), so a script keeps its handle as a member and the
//    lambda dies with the script. A script names itself as the owner
//    (add(this, lambda)) to have the lambda skipped from the moment it is destroyed,
//    not only once its memory goes. An event may die before its subscriptions.
//  - add(Handler) adds a delegate that lives as long as the event (remove it by the
//    same delegate).

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace Tolvane::Platform {

template <class... Args>
class Delegate {
public:
    Delegate() = default;

    template <class C>
    static Delegate member(C* object, void (C::*method)(Args...)) {
        static_assert(sizeof(method) <= kMethodSize, "member function pointer too large");
        Delegate d;
        d.target_ = object;
        std::memcpy(d.method_, &method, sizeof(method));
        d.methodSize_ = sizeof(method);
        d.call_ = [](const Delegate& self, Args... args) {
            void (C::*m)(Args...);
            std::memcpy(&m, self.method_, sizeof(m));
            (static_cast<C*>(self.target_)->*m)(std::forward<Args>(args)...);
        };
        d.watch(object);
        return d;
    }

    static Delegate function(void (*fn)(Args...)) {
        Delegate d;
        std::memcpy(d.method_, &fn, sizeof(fn));
        d.methodSize_ = sizeof(fn);
        d.call_ = [](const Delegate& self, Args... args) {
            void (*f)(Args...);
            std::memcpy(&f, self.method_, sizeof(f));
            f(std::forward<Args>(args)...);
        };
        return d;
    }

    // A callable handler; it compares equal only to copies of the returned delegate,
    // so keep the delegate to remove it later.
    static Delegate callable(std::function<void(Args...)> fn) {
        Delegate d;
        d.callable_ = std::make_shared<std::function<void(Args...)>>(std::move(fn));
        d.call_ = [](const Delegate& self, Args... args) { (*self.callable_)(std::forward<Args>(args)...); };
        return d;
    }
    // The same, skipped once the owner (an engine object) is destroyed.
    template <class O>
    static Delegate callable(const O* owner, std::function<void(Args...)> fn) {
        Delegate d = callable(std::move(fn));
        d.watch(owner);
        return d;
    }

    explicit operator bool() const { return call_ != nullptr; }
    // False once the object of a member handler is destroyed (true for the others).
    bool live() const { return !ownerAlive_ || ownerAlive_(owner_.get()); }
    // Calls the handler unless its object is gone.
    void operator()(Args... args) const {
        if (call_ && live()) call_(*this, std::forward<Args>(args)...);
    }
    const void* target() const { return target_; }

    bool operator==(const Delegate& o) const {
        if (callable_ || o.callable_) return callable_ == o.callable_;
        return target_ == o.target_ && methodSize_ == o.methodSize_ &&
               std::memcmp(method_, o.method_, methodSize_) == 0 && call_ == o.call_;
    }

private:
    // Holds the object's life flag (the one a Ref reads), for objects that have one.
    template <class O>
    void watch(const O* object) {
        if constexpr (requires { object->control()->alive; }) {
            if (object) {
                using Control = typename std::remove_cvref_t<decltype(object->control())>::element_type;
                owner_ = object->control();
                ownerAlive_ = [](const void* c) { return static_cast<const Control*>(c)->alive; };
            }
        }
    }

    static constexpr std::size_t kMethodSize = 16;
    void* target_ = nullptr;
    alignas(8) unsigned char method_[kMethodSize] = {};
    std::size_t methodSize_ = 0;
    void (*call_)(const Delegate&, Args...) = nullptr;
    std::shared_ptr<std::function<void(Args...)>> callable_;
    std::shared_ptr<const void> owner_;               // the object's life flag
    bool (*ownerAlive_)(const void*) = nullptr;
};

// Keeps a lambda subscribed to an event while it lives. Move-only; an empty handle
// (default-constructed, moved from or unsubscribed) does nothing.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<void> list, void (*drop)(void*, std::uint64_t), std::uint64_t id)
        : list_(std::move(list)), drop_(drop), id_(id) {}
    Subscription(Subscription&& o) noexcept { swap(o); }
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            unsubscribe();
            swap(o);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { unsubscribe(); }

    // Removes the handler now (nothing if the event is gone already).
    void unsubscribe() {
        if (auto l = list_.lock()) drop_(l.get(), id_);
        list_.reset();
        drop_ = nullptr;
        id_ = 0;
    }
    // True while the handler is subscribed to a living event.
    bool active() const { return drop_ && !list_.expired(); }

private:
    void swap(Subscription& o) noexcept {
        std::swap(list_, o.list_);
        std::swap(drop_, o.drop_);
        std::swap(id_, o.id_);
    }
    std::weak_ptr<void> list_;
    void (*drop_)(void*, std::uint64_t) = nullptr;
    std::uint64_t id_ = 0;
};

template <class... Args>
class Event {
public:
    using Handler = Delegate<Args...>;

    Event() = default;
    // An event belongs to one place: copies would share or lose subscriptions.
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void add(const Handler& h) {
        if (h) list_->push_back(Entry{h, ++list_->lastId});
    }
    // Removes the most recently added copy of the handler, if any.
    void remove(const Handler& h) {
        auto& v = *list_;
        for (auto it = v.rbegin(); it != v.rend(); ++it) {
            if (it->handler == h) {
                v.erase(std::next(it).base());
                return;
            }
        }
    }
    template <class C>
    void add(C* object, void (C::*method)(Args...)) { add(Handler::member(object, method)); }
    template <class C>
    void remove(C* object, void (C::*method)(Args...)) { remove(Handler::member(object, method)); }
    void add(void (*fn)(Args...)) { add(Handler::function(fn)); }
    void remove(void (*fn)(Args...)) { remove(Handler::function(fn)); }
    // Adds a callable for as long as the returned handle lives.
    template <class F, class = std::enable_if_t<!std::is_pointer_v<std::decay_t<F>> && !std::is_same_v<std::decay_t<F>, Handler>>>
    Subscription add(F&& fn) {
        Handler h = Handler::callable(std::function<void(Args...)>(std::forward<F>(fn)));
        add(h);
        return Subscription(std::weak_ptr<void>(list_), &List::drop, list_->lastId);
    }
    // Adds a callable of an engine object (a script's lambda) for as long as the handle
    // lives and the object is not destroyed.
    template <class O, class F>
        requires requires(const O* o) { o->control()->alive; }
    Subscription add(const O* owner, F&& fn) {
        add(Handler::callable(owner, std::function<void(Args...)>(std::forward<F>(fn))));
        return Subscription(std::weak_ptr<void>(list_), &List::drop, list_->lastId);
    }
    // Removes every handler bound to this object.
    void removeAllOf(const void* object) {
        std::erase_if(*list_, [&](const Entry& e) { return e.handler.target() == object; });
    }

    void invoke(Args... args) const {
        if (list_->empty()) return;
        // The handlers may change the list (or destroy this event): work on a copy,
        // and keep the list alive to the end.
        std::shared_ptr<List> keep = list_;
        const std::vector<Entry> snapshot = *keep;
        bool dead = false;
        for (const Entry& e : snapshot) {
            if (!e.handler.live()) {
                dead = true;
                continue;
            }
            if (!keep->contains(e.id)) continue; // removed by an earlier handler
            e.handler(args...);
        }
        if (dead) std::erase_if(*keep, [](const Entry& e) { return !e.handler.live(); });
    }
    void operator()(Args... args) const { invoke(args...); }

    // Handlers whose object is destroyed are counted until the next raise drops them.
    std::size_t count() const { return list_->size(); }
    bool empty() const { return list_->empty(); }
    void clear() { list_->clear(); }

private:
    struct Entry {
        Handler handler;
        std::uint64_t id;
    };
    struct List : std::vector<Entry> {
        std::uint64_t lastId = 0;
        bool contains(std::uint64_t id) const {
            for (const Entry& e : *this)
                if (e.id == id) return true;
            return false;
        }
        static void drop(void* self, std::uint64_t id) {
            std::erase_if(*static_cast<List*>(self), [id](const Entry& e) { return e.id == id; });
        }
    };

    std::shared_ptr<List> list_ = std::make_shared<List>();
};

} // namespace Tolvane::Platform
