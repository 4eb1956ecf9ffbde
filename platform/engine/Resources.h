#pragma once
// Resources: assets loaded by resource path from files under the assets folder,
// cached by path. "CarsData/X5" is the file "<assets>/CarsData/X5.json".
//
// An asset type T derives from Asset and provides
//   static std::unique_ptr<Base> loadAsset(const ResourceFile& file);
// (inherited from its family base: DataAsset, Template ...), returning none with a
// log line when the file is missing or malformed.

#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/base/Log.h"
#include "platform/engine/Object.h"

namespace Tolvane::Platform {

class Asset : public Object {
public:
    const std::string& resourcePath() const { return resourcePath_; }
    const std::string& name() const { return name_; }
    void name(std::string n) { name_ = std::move(n); }

private:
    friend class Resources;
    std::string resourcePath_;
    std::string name_;
};

struct ResourceFile {
    std::string resourcePath; // "CarsData/X5"
    std::string filePath;     // the file on disk that was found
};

class Resources {
public:
    // The assets folder (default: the build's assets, or $TOLVANE_ASSETS).
    static void root(std::string dir);
    static const std::string& root();

    // Loads (once) and returns the asset of type T at `path`, or none with a log line.
    template <class T>
    static T* load(std::string_view path) {
        if (Asset* cached = findCached(path, typeid(typename T::AssetFamily))) return dynamic_cast<T*>(cached);
        auto file = locate(path, T::AssetFamily::kExtensions);
        if (!file) {
            Log::warning("Resource not found: \"" + std::string(path) + "\"");
            return nullptr;
        }
        auto loaded = T::AssetFamily::loadAsset(*file);
        if (!loaded) return nullptr;
        T* typed = dynamic_cast<T*>(loaded.get());
        if (!typed) {
            Log::error("Resource \"" + std::string(path) + "\" is not of the requested type");
            return nullptr;
        }
        store(std::string(path), typeid(typename T::AssetFamily), std::move(loaded));
        return typed;
    }

    // Every asset of type T directly in a folder ("Vehicles/Icons"), sorted by name.
    template <class T>
    static std::vector<T*> loadAll(std::string_view folder) {
        std::vector<T*> out;
        for (const std::string& p : list(folder, T::AssetFamily::kExtensions))
            if (T* t = load<T>(p)) out.push_back(t);
        return out;
    }

    static bool exists(std::string_view path, const std::vector<std::string>& extensions);
    // Forgets every cached asset (references to them read as empty).
    static void clearCache();
    static std::size_t cachedCount();

    // A file found through a link that leads outside the assets folder is refused too.
    static std::optional<ResourceFile> locate(std::string_view path, const std::vector<std::string>& extensions);
    static std::vector<std::string> list(std::string_view folder, const std::vector<std::string>& extensions);
    // Relative, with '/', no "." or ".." parts: a path that cannot leave the assets folder.
    static bool safePath(std::string_view path);

private:
    static Asset* findCached(std::string_view path, std::type_index family);
    static void store(std::string path, std::type_index family, std::unique_ptr<Asset> asset);
};

} // namespace Tolvane::Platform
