#include "platform/engine/Template.h"

#include <limits>

#include "platform/base/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Loader.h"
#include "platform/engine/World.h"

namespace Tolvane::Platform {

using nlohmann::json;


std::unique_ptr<Template> Template::fromDocument(const json& doc, const std::string& label) {
    const json* rootNode = nullptr;
    if (doc.is_object()) {
        if (auto it = doc.find("objects"); it != doc.end() && it->is_array() && it->size() == 1)
            rootNode = &(*it)[0];
        else if (auto it2 = doc.find("object"); it2 != doc.end() && it2->is_object())
            rootNode = &*it2;
    }
    if (!rootNode) {
        Log::error(label + ": a template holds exactly one root object (\"objects\": [ {...} ])");
        return nullptr;
    }
    // Check once that the template builds; its objects are thrown away again.
    json one = json::array({*rootNode});
    ObjectBuilder probe(label, one, nullptr);
    if (!probe.finish()) {
        Log::error(probe.errorText());
        return nullptr;
    }
    auto t = std::make_unique<Template>();
    t->root_ = *rootNode;
    t->file_ = label;
    t->name(t->root_.value("name", std::string("GameObject")));
    return t;
}

std::unique_ptr<Template> Template::loadAsset(const ResourceFile& file) {
    json doc;
    std::string err;
    if (!readJsonFile(file.filePath, doc, err)) {
        Log::error(err);
        return nullptr;
    }
    return fromDocument(doc, file.filePath);
}

std::unique_ptr<Template> Template::fromJson(const std::string& text, const std::string& label) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        Log::error(label + ": invalid JSON: " + e.what());
        return nullptr;
    }
    return fromDocument(doc, label);
}

GameObject* Template::instantiate(GameObject* parent) const { return spawn(parent, nullptr, nullptr); }

GameObject* Template::instantiate(Vector3 position, Quaternion rotation, GameObject* parent) const {
    return spawn(parent, &position, &rotation);
}

GameObject* Template::spawn(GameObject* parent, const Vector3* position, const Quaternion* rotation) const {
    World* world = parent ? parent->world() : Worlds::active();
    if (!world) world = Worlds::createEmpty("Default");
    json one = json::array({root_});
    ObjectBuilder b(file_, one, world);
    if (!b.finish()) {
        Log::error(b.errorText());
        return nullptr;
    }
    GameObject* o = b.take().front();
    if (parent)
        o->setParent(parent, false); // the template's placement is relative to the parent
    else
        world->addRoot(o);
    if (position) o->position(*position);
    if (rotation) o->rotation(*rotation);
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
