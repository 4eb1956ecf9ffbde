/*
 * Keeps a table from method name to the types that bound it, and turns control events into method
 * calls. TOLVANE_UI_ACTION lines fill it through addCaller during static initialisation. An event
 * goes through invokePersistentCalls to invoke(), which tries the target's components until a
 * caller returns true; has() asks the same table without calling anything.
 */
#include "platform/ui/Actions.h"

#include <map>
#include <vector>

#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"

namespace Tolvane::Platform {

namespace {

struct Entry {
    const std::type_info* type;
    UIActions::Accepts accepts;
    UIActions::Caller caller;
};

// A function-local static, so other files can register whatever the initialisation order.
// std::less<> lets find() take a string_view without building a string.
std::map<std::string, std::vector<Entry>, std::less<>>& actions() {
    static std::map<std::string, std::vector<Entry>, std::less<>> a;
    return a;
}

} // namespace

// Several types may share a name; their entries are tried in the order they were added.
bool UIActions::addCaller(const char* method, const std::type_info& type, Accepts accepts, Caller caller) {
    actions()[method].push_back(Entry{&type, accepts, std::move(caller)});
    return true;
}

// Checks the component's type only, not the argument the method takes.
bool UIActions::has(const Component& component, std::string_view method) {
    auto it = actions().find(method);
    if (it == actions().end()) return false;
    for (const Entry& e : it->second)
        if (e.accepts(component)) return true;
    return false;
}

namespace {
// Files that bind methods are checked against this list when they load.
[[maybe_unused]] const bool lookupInstalled = (TypeRegistry::methodLookup(&UIActions::has), true);
} // namespace

bool UIActions::invoke(GameObject& target, std::string_view component, std::string_view method, const ActionArgument& arg) {
    auto it = actions().find(method);
    if (it == actions().end()) return false;
    // Copy the list of components first: a handler may add or remove components.
    std::vector<Ref<Component>> comps;
    for (const auto& c : target.components())
        if (c->alive()) comps.emplace_back(c.get());
    for (auto& ref : comps) {
        Component* c = ref.get();
        if (!c || !c->enabled()) continue;
        // An empty name matches any component; otherwise either of its two type names will do.
        if (!component.empty() && c->typeName() != component && TypeRegistry::nameOf(typeid(*c)) != component) continue;
        for (const Entry& e : it->second) {
            // The first success ends the search, so one binding makes at most one call.
            if (e.caller(*c, arg)) return true;
            // A method of no argument serves every event.
            if (!std::holds_alternative<std::monostate>(arg) && e.caller(*c, ActionArgument{})) return true;
        }
    }
    return false;
}

void PersistentCall::visitFields(FieldVisitor& v) {
    v.field("target", target);
    v.field("component", component);
    v.field("method", method);
    v.visitMethodBinding("target", "method", method, component);
}

void invokePersistentCalls(const std::vector<PersistentCall>& calls, const ActionArgument& arg, const GameObject& source) {
    for (const PersistentCall& call : calls) {
        if (call.method.empty()) continue;
        // Fetched just before each call, so a target destroyed by an earlier binding is noticed
        // here, and the remaining bindings still run.
        GameObject* t = call.target.get();
        if (!t) {
            Log::warning(source.path() + ": the object bound to '" + call.method + "' is gone");
            continue;
        }
        if (!UIActions::invoke(*t, call.component, call.method, arg))
            Log::warning(source.path() + ": no bound method '" + call.method + "' on " + t->path());
    }
}

} // namespace Tolvane::Platform
