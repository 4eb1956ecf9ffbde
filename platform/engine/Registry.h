#pragma once
// Component and data-asset types by name, so files can name them. Register a type
// once, in its .cpp file:
//   TOLVANE_COMPONENT(Tolvane::IntroLoaderScript, "IntroLoaderScript")
//   TOLVANE_DATA_ASSET(Tolvane::CarData, "CarData")

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/engine/Component.h"

namespace Tolvane::Platform {

class DataAsset;

class TypeRegistry {
public:
    using ComponentFactory = std::unique_ptr<Component> (*)();
    using DataAssetFactory = std::unique_ptr<DataAsset> (*)();

    template <class T>
    static bool registerComponent(const char* name) {
        addComponent(name, typeid(T), Component::hooksOf<T>(), [] { return std::unique_ptr<Component>(new T()); });
        return true;
    }
    template <class T>
    static bool registerDataAsset(const char* name) {
        addDataAsset(name, typeid(T), [] { return std::unique_ptr<DataAsset>(new T()); });
        return true;
    }

    static std::unique_ptr<Component> createComponent(std::string_view name, unsigned& hooks);
    static std::unique_ptr<DataAsset> createDataAsset(std::string_view name);
    static bool hasComponent(std::string_view name);
    static bool hasDataAsset(std::string_view name);
    // The registered name of a type, or its compiler name when it is not registered.
    static std::string nameOf(const std::type_info& type);
    static std::vector<std::string> componentNames();

    // Whether a component has a method that files may bind by name (set by the
    // module that keeps those methods; none: bindings are not checked).
    using MethodLookup = bool (*)(const Component& component, std::string_view method);
    static void methodLookup(MethodLookup lookup);
    static MethodLookup methodLookup();

private:
    static void addComponent(const char* name, const std::type_info& type, unsigned hooks, ComponentFactory f);
    static void addDataAsset(const char* name, const std::type_info& type, DataAssetFactory f);
};

} // namespace Tolvane::Platform

#define TOLVANE_CONCAT_INNER(a, b) a##b
#define TOLVANE_CONCAT(a, b) TOLVANE_CONCAT_INNER(a, b)
#define TOLVANE_COMPONENT(Type, Name)                                                                  \
    namespace {                                                                                        \
    [[maybe_unused]] const bool TOLVANE_CONCAT(tolvaneRegistered_, __LINE__) =                         \
        ::Tolvane::Platform::TypeRegistry::registerComponent<Type>(Name);                              \
    }
#define TOLVANE_DATA_ASSET(Type, Name)                                                                 \
    namespace {                                                                                        \
    [[maybe_unused]] const bool TOLVANE_CONCAT(tolvaneRegistered_, __LINE__) =                         \
        ::Tolvane::Platform::TypeRegistry::registerDataAsset<Type>(Name);                              \
    }
