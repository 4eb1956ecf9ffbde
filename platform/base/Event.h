#pragma once
// Class-wide multicast events. A handler is a member function of an object, a free
// function or a callable; the same handler added twice runs twice, and removing it
// once leaves one. Raising an event calls a snapshot of its handlers, so handlers may
// add or remove handlers (of this or any event) while it runs.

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

    explicit operator bool() const { return call_ != nullptr; }
    void operator()(Args... args) const {
        if (call_) call_(*this, std::forward<Args>(args)...);
    }
    const void* target() const { return target_; }

    bool operator==(const Delegate& o) const {
        if (callable_ || o.callable_) return callable_ == o.callable_;
        return target_ == o.target_ && methodSize_ == o.methodSize_ &&
               std::memcmp(method_, o.method_, methodSize_) == 0 && call_ == o.call_;
    }

private:
    static constexpr std::size_t kMethodSize = 16;
    void* target_ = nullptr;
    alignas(8) unsigned char method_[kMethodSize] = {};
    std::size_t methodSize_ = 0;
    void (*call_)(const Delegate&, Args...) = nullptr;
    std::shared_ptr<std::function<void(Args...)>> callable_;
};

template <class... Args>
class Event {
public:
    using Handler = Delegate<Args...>;

    void add(const Handler& h) {
        if (h) handlers_.push_back(h);
    }
    // Removes the most recently added copy of the handler, if any.
    void remove(const Handler& h) {
        for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) {
            if (*it == h) {
                handlers_.erase(std::next(it).base());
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
    // Adds a callable and returns the delegate that removes it.
    template <class F, class = std::enable_if_t<!std::is_pointer_v<std::decay_t<F>> && !std::is_same_v<std::decay_t<F>, Handler>>>
    Handler add(F&& fn) {
        Handler h = Handler::callable(std::function<void(Args...)>(std::forward<F>(fn)));
        add(h);
        return h;
    }
    // Removes every handler bound to this object.
    void removeAllOf(const void* object) {
        std::erase_if(handlers_, [&](const Handler& h) { return h.target() == object; });
    }

    void invoke(Args... args) const {
        if (handlers_.empty()) return;
        std::vector<Handler> snapshot = handlers_;
        for (const Handler& h : snapshot) h(args...);
    }
    void operator()(Args... args) const { invoke(args...); }

    std::size_t count() const { return handlers_.size(); }
    bool empty() const { return handlers_.empty(); }
    void clear() { handlers_.clear(); }

private:
    std::vector<Handler> handlers_;
};

} // namespace Tolvane::Platform
