/*
 * Maps type names to factories, so that components and data assets can be built from a name.
 * Registration fills a factory table and also a reverse table from C++ type to name, which
 * `nameOf` reads. Creation looks the name up and calls its factory; an unknown name gives null.
 * The tables share one state object, while the method lookup sits in a separate slot.
 */
#include "platform/engine/Registry.h"

#include <algorithm>
#include <cxxabi.h>
#include <map>
#include <typeindex>

#include "platform/base/Log.h"
#include "platform/engine/DataAsset.h"

namespace Tolvane::Platform {

namespace {

struct ComponentEntry {
    unsigned hooks;
    TypeRegistry::ComponentFactory factory;
};

struct RegistryState {
    std::map<std::string, ComponentEntry, std::less<>> components;
    std::map<std::string, TypeRegistry::DataAssetFactory, std::less<>> dataAssets;
    std::map<std::type_index, std::string> names;
};

RegistryState& reg() {
    // Built on first use, because the registration macros run during static initialization, when a
    // namespace-scope table here might not be constructed yet. It is never deleted, so it stays
    // usable during static destruction.
    static RegistryState* s = new RegistryState();
    return *s;
}

} // namespace

void TypeRegistry::addComponent(const char* name, const std::type_info& type, unsigned hooks, ComponentFactory f) {
    auto& r = reg();
    // A repeated name is only logged; the later registration then replaces the earlier one.
    if (r.components.count(name)) Log::error(std::string("Component type registered twice: ") + name);
    r.components[name] = ComponentEntry{hooks, f};
    r.names[std::type_index(type)] = name;
}

void TypeRegistry::addDataAsset(const char* name, const std::type_info& type, DataAssetFactory f) {
    auto& r = reg();
    if (r.dataAssets.count(name)) Log::error(std::string("Data asset type registered twice: ") + name);
    r.dataAssets[name] = f;
    r.names[std::type_index(type)] = name;
}

std::unique_ptr<Component> TypeRegistry::createComponent(std::string_view name, unsigned& hooks) {
    auto& r = reg();
    auto it = r.components.find(name);
    // On an unknown name `hooks` keeps the caller's value.
    if (it == r.components.end()) return nullptr;
    hooks = it->second.hooks;
    return it->second.factory();
}

std::unique_ptr<DataAsset> TypeRegistry::createDataAsset(std::string_view name) {
    auto& r = reg();
    auto it = r.dataAssets.find(name);
    if (it == r.dataAssets.end()) return nullptr;
    return it->second();
}

bool TypeRegistry::hasComponent(std::string_view name) { return reg().components.find(name) != reg().components.end(); }
bool TypeRegistry::hasDataAsset(std::string_view name) { return reg().dataAssets.find(name) != reg().dataAssets.end(); }

std::string TypeRegistry::nameOf(const std::type_info& type) {
    auto& r = reg();
    auto it = r.names.find(std::type_index(type));
    if (it != r.names.end()) return it->second;
    // An unregistered type gives its demangled name without the qualifier, so "Tolvane::CarData"
    // becomes "CarData".
    int status = 0;
    char* dem = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = (status == 0 && dem) ? dem : type.name();
    // The demangler allocates with malloc; freeing null is harmless.
    std::free(dem);
    auto colon = out.rfind("::");
    return colon == std::string::npos ? out : out.substr(colon + 2);
}

std::vector<std::string> TypeRegistry::componentNames() {
    std::vector<std::string> out;
    for (auto& [k, v] : reg().components) out.push_back(k);
    return out;
}

namespace {
TypeRegistry::MethodLookup& lookupSlot() {
    static TypeRegistry::MethodLookup lookup = nullptr;
    return lookup;
}
} // namespace

void TypeRegistry::methodLookup(MethodLookup lookup) { lookupSlot() = lookup; }

TypeRegistry::MethodLookup TypeRegistry::methodLookup() { return lookupSlot(); }

} // namespace Tolvane::Platform
