#pragma once
// Handlers that screen files bind to controls by name. A script lists the methods a
// screen may call once, in its .cpp file:
//
//   TOLVANE_UI_ACTION(Tolvane::UI::HomePageScript, onFreeMode)
//   TOLVANE_UI_ACTION(Tolvane::UI::SoundSlider, onVolume)      // void onVolume(float)
//
// and a screen file binds them to a control's event:
//
//   {"type": "Button", "onClick": [{"target": "Canvas/Home", "method": "onFreeMode"}]}
//
// "target" is an object path in the same file; "component" (optional) names the
// component type when several components of the object have the method. A bound
// method takes nothing, or the control's value (float, bool or text); a method of no
// argument can be bound to any event. The loader checks each binding when the file
// loads: a method that the target's components do not have is a load error naming
// the file, the object and the field.

#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <variant>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/Registry.h"

namespace Tolvane::Platform {

class FieldVisitor;
class GameObject;

using ActionArgument = std::variant<std::monostate, float, bool, std::string>;

class UIActions {
public:
    using Caller = std::function<bool(Component&, const ActionArgument&)>;
    using Accepts = bool (*)(const Component&);

    template <class T>
    static bool add(const char* method, void (T::*fn)()) {
        return addCaller(method, typeid(T), &isA<T>, [fn](Component& c, const ActionArgument&) {
            T* t = dynamic_cast<T*>(&c);
            if (!t) return false;
            (t->*fn)();
            return true;
        });
    }
    template <class T>
    static bool add(const char* method, void (T::*fn)(float)) {
        return addCaller(method, typeid(T), &isA<T>, [fn](Component& c, const ActionArgument& a) {
            T* t = dynamic_cast<T*>(&c);
            if (!t || !std::holds_alternative<float>(a)) return false;
            (t->*fn)(std::get<float>(a));
            return true;
        });
    }
    template <class T>
    static bool add(const char* method, void (T::*fn)(bool)) {
        return addCaller(method, typeid(T), &isA<T>, [fn](Component& c, const ActionArgument& a) {
            T* t = dynamic_cast<T*>(&c);
            if (!t || !std::holds_alternative<bool>(a)) return false;
            (t->*fn)(std::get<bool>(a));
            return true;
        });
    }
    template <class T>
    static bool add(const char* method, void (T::*fn)(const std::string&)) {
        return addCaller(method, typeid(T), &isA<T>, [fn](Component& c, const ActionArgument& a) {
            T* t = dynamic_cast<T*>(&c);
            if (!t || !std::holds_alternative<std::string>(a)) return false;
            (t->*fn)(std::get<std::string>(a));
            return true;
        });
    }

    // Calls the method on a component of `target`; false (nothing called) when no
    // component of it has a bound method of that name taking that argument.
    static bool invoke(GameObject& target, std::string_view component, std::string_view method, const ActionArgument& arg);
    // Whether a method of that name is bound for the component's type (or a base of it).
    static bool has(const Component& component, std::string_view method);

private:
    template <class T>
    static bool isA(const Component& c) {
        return dynamic_cast<const T*>(&c) != nullptr;
    }
    static bool addCaller(const char* method, const std::type_info& type, Accepts accepts, Caller caller);
};

// One binding of a control event to a method, as written in a screen file.
struct PersistentCall {
    Ref<GameObject> target;
    std::string component;
    std::string method;
    void visitFields(FieldVisitor& v);
};

// Calls every binding; a binding whose target or method is missing is logged and skipped.
void invokePersistentCalls(const std::vector<PersistentCall>& calls, const ActionArgument& arg, const GameObject& source);

} // namespace Tolvane::Platform

#define TOLVANE_UI_ACTION(Type, method)                                                                \
    namespace {                                                                                        \
    [[maybe_unused]] const bool TOLVANE_CONCAT(tolvaneAction_, __LINE__) =                             \
        ::Tolvane::Platform::UIActions::add<Type>(#method, &Type::method);                             \
    }
