#pragma once
// The base of the game's one-of-a-kind data assets. Each is a resource stored under
// the bare name of its class ("GameData", "GameSettings", "TolvaneData" ...), loaded
// on first use and kept for the rest of the process.

#include <memory>
#include <string>
#include <typeinfo>

#include "platform/base/Log.h"
#include "platform/engine/DataAsset.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Resources.h"

namespace Tolvane {

template <class T>
class SingletonDataAsset : public Platform::DataAsset {
public:
    // The loaded asset; empty until the first use, or once the engine has dropped it.
    static inline Platform::Ref<T> privateInstance;

    // The asset, loaded now if it is absent. A missing or malformed resource is
    // reported in the log (by the loader and here) and answered with an asset at
    // its defaults, so nothing that reads it falls over; the load is tried again on
    // the next use.
    static T& instance() {
        if (!privateInstance) {
            privateInstance = Platform::Resources::load<T>(resourceName());
            if (!privateInstance) {
                Platform::Log::error("Data asset \"" + resourceName() + "\" could not be loaded; using its defaults");
                static std::unique_ptr<T> fallback = std::make_unique<T>();
                return *fallback;
            }
        }
        return *privateInstance;
    }

    // The resource path: the registered name of the class.
    static std::string resourceName() { return Platform::TypeRegistry::nameOf(typeid(T)); }
};

} // namespace Tolvane
