/*
 * loadAsset() reads a JSON file, creates the class its "type" names, fills it through
 * visitFields() and calls loaded() last. A failure on the way is logged and returns null, so
 * loaded() sees only assets whose fields were read without errors.
 */
#include "platform/engine/DataAsset.h"

#include "platform/base/Log.h"
#include "platform/engine/LoaderJson.h"
#include "platform/engine/Registry.h"

namespace Tolvane::Platform {

std::unique_ptr<DataAsset> DataAsset::loadAsset(const ResourceFile& file) {
    nlohmann::json doc;
    std::string err;
    if (!readJsonFile(file.filePath, doc, err)) {
        Log::error(err);
        return nullptr;
    }
    if (!doc.is_object() || !doc.contains("type") || !doc["type"].is_string()) {
        Log::error(file.filePath + ": a data asset needs a \"type\"");
        return nullptr;
    }
    std::string type = doc["type"].get<std::string>();
    auto asset = TypeRegistry::createDataAsset(type);
    if (!asset) {
        Log::error(file.filePath + ": unknown data asset type \"" + type + "\"");
        return nullptr;
    }
    asset->typeName_ = type;
    // Errors are gathered first, so one load reports every bad field.
    std::vector<std::string> errors;
    JsonFieldReader reader(doc, file.filePath + ": " + type, errors, nullptr);
    asset->visitFields(reader);
    if (!errors.empty()) {
        for (const auto& e : errors) Log::error(e);
        return nullptr;
    }
    // Runs after visitFields(), which decides the keys that count as used. Leftovers only warn.
    for (const auto& k : reader.unusedKeys({"type"})) Log::warning(file.filePath + ": unknown field '" + k + "' ignored");
    auto slash = file.resourcePath.rfind('/');
    // "Cars/Red" is named "Red".
    asset->name(slash == std::string::npos ? file.resourcePath : file.resourcePath.substr(slash + 1));
    asset->loaded();
    return asset;
}

} // namespace Tolvane::Platform
