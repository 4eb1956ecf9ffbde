/*
 * Turns resource paths into files under the assets folder and owns the assets loaded from them. A
 * path is first checked as text, then joined to the root with each extension in turn, and the file
 * found must still lie inside the root once links are resolved. Loaded assets go into a cache that
 * `findCached` reads before a new load. The root and the cache share one state, so changing the
 * root also empties the cache.
 */
#include "platform/engine/Resources.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace Tolvane::Platform {

namespace fs = std::filesystem;

namespace {

struct ResourceState {
    std::string root;
    // The family is part of the key, so one path can hold an asset of each family.
    std::map<std::pair<std::type_index, std::string>, std::unique_ptr<Asset>> cache;
};

ResourceState& state() {
    static ResourceState s = [] {
        ResourceState r;
        // An empty variable counts as unset.
        if (const char* env = std::getenv("TOLVANE_ASSETS"); env && *env)
            r.root = env;
        else
            r.root = TOLVANE_DEFAULT_ASSETS;
        return r;
    }();
    return s;
}

} // namespace

// Resource paths are relative, use '/', and never leave the assets folder.
bool Resources::safePath(std::string_view p) {
    // An embedded null is refused because file calls stop at it and would open a shorter path than
    // the one checked.
    if (p.empty() || p.front() == '/' || p.find('\\') != std::string_view::npos || p.find('\0') != std::string_view::npos)
        return false;
    // Checks whole parts between slashes: "Cars/../X" fails at its second part, while "..X"
    // passes. A trailing slash leaves an empty last part, which is accepted.
    std::size_t start = 0;
    while (start <= p.size()) {
        auto end = p.find('/', start);
        std::string_view part = p.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == ".." || part == ".") return false;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return true;
}

namespace {

// Whether `file`, with every link in its path followed, lies inside the assets folder.
bool insideRoot(const fs::path& file) {
    std::error_code ec;
    fs::path real = fs::canonical(file, ec);
    if (ec) return false;
    fs::path root = fs::canonical(state().root, ec);
    if (ec) return false;
    // Compares part by part, not as text, so "/data/assets2" does not count as inside
    // "/data/assets". The root itself is not inside either.
    auto r = root.begin(), f = real.begin();
    for (; r != root.end(); ++r, ++f)
        if (f == real.end() || *r != *f) return false;
    return f != real.end();
}

} // namespace

void Resources::root(std::string dir) {
    state().root = std::move(dir);
    clearCache();
}

const std::string& Resources::root() { return state().root; }

std::optional<ResourceFile> Resources::locate(std::string_view path, const std::vector<std::string>& extensions) {
    if (!safePath(path)) {
        Log::warning("Refused resource path \"" + std::string(path) + "\"");
        return std::nullopt;
    }
    // The order of extensions matters: the first regular file decides, and if it is refused the
    // rest are not tried.
    for (const auto& ext : extensions) {
        fs::path f = fs::path(state().root) / (std::string(path) + ext);
        std::error_code ec;
        if (!fs::is_regular_file(f, ec)) continue;
        if (!insideRoot(f)) {
            Log::warning("Refused resource \"" + std::string(path) + "\": its file leads outside the assets folder");
            return std::nullopt;
        }
        return ResourceFile{std::string(path), f.string()};
    }
    return std::nullopt;
}

bool Resources::exists(std::string_view path, const std::vector<std::string>& extensions) {
    return locate(path, extensions).has_value();
}

std::vector<std::string> Resources::list(std::string_view folder, const std::vector<std::string>& extensions) {
    std::vector<std::string> out;
    if (!safePath(folder)) return out;
    fs::path dir = fs::path(state().root) / std::string(folder);
    std::error_code ec;
    // A folder that cannot be opened sets `ec` and gives an empty list.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::string file = it->path().filename().string();
        // "X5.json" in "CarsData" is listed as "CarsData/X5"; a file named only ".json" is
        // skipped.
        for (const auto& ext : extensions)
            if (file.size() > ext.size() && file.ends_with(ext)) {
                out.push_back(std::string(folder) + "/" + file.substr(0, file.size() - ext.size()));
                break;
            }
    }
    std::sort(out.begin(), out.end());
    return out;
}

Asset* Resources::findCached(std::string_view path, std::type_index family) {
    auto& c = state().cache;
    auto it = c.find({family, std::string(path)});
    return it == c.end() ? nullptr : it->second.get();
}

void Resources::store(std::string path, std::type_index family, std::unique_ptr<Asset> asset) {
    asset->resourcePath_ = path;
    // A name already set by the loader is kept; otherwise the last path part is used.
    if (asset->name_.empty()) {
        auto slash = path.rfind('/');
        asset->name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    state().cache[{family, std::move(path)}] = std::move(asset);
}

void Resources::clearCache() { state().cache.clear(); }

std::size_t Resources::cachedCount() { return state().cache.size(); }

} // namespace Tolvane::Platform
