/*
 * Turns JSON, from an asset file or a string, into a Template that holds a compiled blueprint, and
 * builds objects from it. Both loading paths run through compileOrLog and make, so a failed read,
 * parse or compile ends as a null template. The instantiate overloads end in spawn, which builds
 * the object, attaches it, places it and only then activates it.
 */
#include "platform/engine/Template.h"

#include <limits>

#include "platform/base/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Loader.h"
#include "platform/engine/LoaderJson.h"
#include "platform/engine/World.h"

namespace Tolvane::Platform {

using nlohmann::json;

namespace {

std::shared_ptr<const Blueprint> compileOrLog(const json& doc, const std::string& label, const std::string& resourcePath) {
    std::vector<std::string> errors;
    auto bp = compileTemplate(doc, label, resourcePath, errors);
    for (const auto& e : errors) Log::error(e);
    return bp;
}

} // namespace

// Accepts the null blueprint that a failed compile hands on, so callers need no check of their
// own. The name is read before the move, which leaves the local pointer empty.
std::unique_ptr<Template> Template::make(std::shared_ptr<const Blueprint> blueprint, const std::string& label) {
    if (!blueprint) return nullptr;
    auto t = std::make_unique<Template>();
    t->name(rootName(*blueprint));
    t->blueprint_ = std::move(blueprint);
    t->file_ = label;
    return t;
}

std::unique_ptr<Template> Template::loadAsset(const ResourceFile& file) {
    json doc;
    std::string err;
    if (!readJsonFile(file.filePath, doc, err)) {
        Log::error(err);
        return nullptr;
    }
    return make(compileOrLog(doc, file.filePath, file.resourcePath), file.filePath);
}

std::unique_ptr<Template> Template::fromJson(const std::string& text, const std::string& label) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        Log::error(label + ": invalid JSON: " + e.what());
        return nullptr;
    }
    // Plain text has no resource path, so the label fills both roles.
    return make(compileOrLog(doc, label, label), label);
}

GameObject* Template::instantiate(GameObject* parent) const { return spawn(parent, nullptr, nullptr); }

GameObject* Template::instantiate(Vector3 position, Quaternion rotation, GameObject* parent) const {
    return spawn(parent, &position, &rotation);
}

GameObject* Template::spawn(GameObject* parent, const Vector3* position, const Quaternion* rotation) const {
    World* world = parent ? parent->world() : Worlds::active();
    if (!world) world = Worlds::createEmpty("Default");
    ObjectBuilder b(blueprint_, world);
    if (!b.finish()) {
        Log::error(b.errorText());
        return nullptr;
    }
    GameObject* o = b.take().front();
    if (parent)
        o->setParent(parent, false); // the template's placement is relative to the parent
    else
        world->addRoot(o);
    // A null pointer keeps the placement that came from the template.
    if (position) o->position(*position);
    if (rotation) o->rotation(*rotation);
    // Parent and placement are settled before the object wakes. Under an inactive parent it is
    // passed false.
    ObjectBuilder::makeReady(o);
    o->propagateActivation(parent ? parent->activeInHierarchy() : true);
    return o;
}

GameObject* instantiate(const Template* tpl, Vector3 position, Quaternion rotation, GameObject* parent) {
    if (!tpl) {
        Log::warning("instantiate: no template");
        return nullptr;
    }
    return tpl->instantiate(position, rotation, parent);
}

} // namespace Tolvane::Platform
