#include "platform/engine/Loader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/base/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Template.h"
#include "platform/engine/World.h"

namespace Tolvane::Platform {

using nlohmann::json;

bool readJsonFile(const std::string& path, json& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        out = json::parse(ss.str());
    } catch (const json::parse_error& e) {
        error = path + ": invalid JSON: " + e.what();
        return false;
    }
    return true;
}

std::string detail::describeObject(const GameObject* o) { return o ? o->path() : std::string(); }
std::string detail::describeAsset(const Asset* a) { return a ? a->resourcePath() : std::string(); }

// ---------------------------------------------------------------- JsonFieldReader

JsonFieldReader::JsonFieldReader(const json& node, std::string where, std::vector<std::string>& errors,
                                 std::vector<PendingRef>* objectRefs)
    : where_(std::move(where)), errors_(errors), objectRefs_(objectRefs) {
    stack_.push_back(&node);
}

const json* JsonFieldReader::node(const char* name) {
    const json* top = stack_.back();
    if (!name) return top;
    if (stack_.size() == 1) usedTop_.emplace_back(name);
    if (!top->is_object()) return nullptr;
    auto it = top->find(name);
    return it == top->end() ? nullptr : &*it;
}

std::string JsonFieldReader::fieldPath(const char* name) const {
    std::string p;
    for (const auto& n : names_) {
        if (n.empty()) continue; // an array element's struct has no name of its own
        if (!p.empty() && n[0] != '[') p += '.';
        p += n;
    }
    if (name) {
        if (!p.empty()) p += '.';
        p += name;
    }
    return p;
}

void JsonFieldReader::fail(const char* name, const std::string& what) {
    errors_.push_back(where_ + ": field '" + fieldPath(name) + "': " + what);
}

void JsonFieldReader::visit(const char* name, bool& v) {
    const json* n = node(name);
    if (!n) return;
    if (n->is_boolean())
        v = n->get<bool>();
    else
        fail(name, "expected true or false");
}

void JsonFieldReader::visit(const char* name, std::int32_t& v) {
    const json* n = node(name);
    if (!n) return;
    if (n->is_number_integer()) {
        auto x = n->get<std::int64_t>();
        if (x < std::numeric_limits<std::int32_t>::min() || x > std::numeric_limits<std::int32_t>::max()) {
            fail(name, "integer out of range");
            return;
        }
        v = static_cast<std::int32_t>(x);
    } else {
        fail(name, "expected an integer");
    }
}

void JsonFieldReader::visit(const char* name, std::int64_t& v) {
    const json* n = node(name);
    if (!n) return;
    if (n->is_number_integer())
        v = n->get<std::int64_t>();
    else
        fail(name, "expected an integer");
}

void JsonFieldReader::visit(const char* name, float& v) {
    const json* n = node(name);
    if (!n) return;
    if (n->is_number()) {
        double d = n->get<double>();
        if (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max()) {
            fail(name, "number out of range");
            return;
        }
        v = static_cast<float>(d);
    } else {
        fail(name, "expected a number");
    }
}

void JsonFieldReader::visit(const char* name, double& v) {
    const json* n = node(name);
    if (!n) return;
    if (n->is_number())
        v = n->get<double>();
    else
        fail(name, "expected a number");
}

void JsonFieldReader::visit(const char* name, std::string& v) {
    const json* n = node(name);
    if (!n) return;
    if (n->is_string())
        v = n->get<std::string>();
    else
        fail(name, "expected a string");
}

namespace {

bool numbers(const json& n, std::size_t count, float* out) {
    if (!n.is_array() || n.size() != count) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!n[i].is_number()) return false;
        out[i] = n[i].get<float>();
    }
    return true;
}

bool namedNumbers(const json& n, std::initializer_list<const char*> keys, float* out) {
    if (!n.is_object()) return false;
    std::size_t i = 0;
    for (const char* k : keys) {
        auto it = n.find(k);
        if (it == n.end() || !it->is_number()) return false;
        out[i++] = it->get<float>();
    }
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

void JsonFieldReader::visit(const char* name, Vector2& v) {
    const json* n = node(name);
    if (!n) return;
    float f[2];
    if (numbers(*n, 2, f) || namedNumbers(*n, {"x", "y"}, f))
        v = {f[0], f[1]};
    else
        fail(name, "expected [x, y]");
}

void JsonFieldReader::visit(const char* name, Vector3& v) {
    const json* n = node(name);
    if (!n) return;
    float f[3];
    if (numbers(*n, 3, f) || namedNumbers(*n, {"x", "y", "z"}, f))
        v = {f[0], f[1], f[2]};
    else
        fail(name, "expected [x, y, z]");
}

void JsonFieldReader::visit(const char* name, Quaternion& v) {
    const json* n = node(name);
    if (!n) return;
    float f[4];
    if (numbers(*n, 3, f))
        v = Quaternion::euler(f[0], f[1], f[2]);
    else if (numbers(*n, 4, f) || namedNumbers(*n, {"x", "y", "z", "w"}, f))
        v = Quaternion{f[0], f[1], f[2], f[3]}.normalized();
    else
        fail(name, "expected Euler angles [x, y, z] or a quaternion [x, y, z, w]");
}

void JsonFieldReader::visit(const char* name, Color& v) {
    const json* n = node(name);
    if (!n) return;
    float f[4] = {0, 0, 0, 1};
    if (numbers(*n, 3, f) || numbers(*n, 4, f) || namedNumbers(*n, {"r", "g", "b", "a"}, f) ||
        namedNumbers(*n, {"r", "g", "b"}, f)) {
        v = {f[0], f[1], f[2], f[3]};
        return;
    }
    if (n->is_string()) {
        std::string s = n->get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float c[4] = {0, 0, 0, 1};
            bool ok = true;
            for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
                int hi = hexDigit(s[i + 1]), lo = i + 2 < s.size() ? hexDigit(s[i + 2]) : -1;
                if (hi < 0 || lo < 0) ok = false;
                else c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            if (ok) {
                v = {c[0], c[1], c[2], c[3]};
                return;
            }
        }
    }
    fail(name, "expected a colour [r, g, b(, a)] or \"#RRGGBB(AA)\"");
}

void JsonFieldReader::visitEnum(const char* name, std::int64_t& v, std::string_view (*nameOf)(std::int64_t)) {
    const json* n = node(name);
    if (!n) return;
    if (n->is_number_integer()) {
        v = n->get<std::int64_t>();
        return;
    }
    if (n->is_string() && nameOf) {
        std::string s = n->get<std::string>();
        for (std::int64_t i = -1; i < 1024; ++i) {
            std::string_view nm = nameOf(i);
            if (!nm.empty() && nm == s) {
                v = i;
                return;
            }
        }
        fail(name, "no member named \"" + s + "\"");
        return;
    }
    fail(name, "expected a member name or number");
}

void JsonFieldReader::visitRef(const char* name, RefField& ref) {
    const json* n = node(name);
    if (!n) return;
    if (n->is_null()) {
        ref.clear();
        return;
    }
    if (!n->is_string()) {
        fail(name, ref.isAsset() ? "expected a resource path" : "expected an object path");
        return;
    }
    std::string path = n->get<std::string>();
    if (path.empty()) {
        ref.clear();
        return;
    }
    if (ref.isAsset()) {
        if (!ref.assignResource(path)) {
            if (ref.optionalAsset()) {
                Log::warning(where_ + ": field '" + fieldPath(name) + "': resource \"" + path + "\" is missing; left empty");
                ref.clear();
            } else {
                fail(name, "resource \"" + path + "\" is missing or of another type");
            }
        }
        return;
    }
    if (!objectRefs_) {
        fail(name, "object references are not allowed here");
        return;
    }
    objectRefs_->push_back(PendingRef{ref.clone(), path, where_ + ": field '" + fieldPath(name) + "'"});
}

void JsonFieldReader::visitArray(const char* name, ArrayField& array) {
    const json* n = node(name);
    if (!n) return;
    if (!n->is_array()) {
        fail(name, "expected an array");
        return;
    }
    array.resize(n->size());
    names_.push_back(name ? name : "");
    for (std::size_t i = 0; i < n->size(); ++i) {
        stack_.push_back(&(*n)[i]);
        names_.push_back("[" + std::to_string(i) + "]");
        array.visitElement(i, *this);
        names_.pop_back();
        stack_.pop_back();
    }
    names_.pop_back();
}

bool JsonFieldReader::beginStruct(const char* name) {
    const json* n = node(name);
    if (!n) return false;
    if (!n->is_object()) {
        fail(name, "expected an object");
        return false;
    }
    stack_.push_back(n);
    names_.push_back(name ? name : "");
    return true;
}

void JsonFieldReader::endStruct() {
    stack_.pop_back();
    names_.pop_back();
}

std::vector<std::string> JsonFieldReader::unusedKeys(std::initializer_list<const char*> ignore) const {
    std::vector<std::string> out;
    const json* top = stack_.front();
    if (!top->is_object()) return out;
    for (auto it = top->begin(); it != top->end(); ++it) {
        const std::string& k = it.key();
        if (std::find(usedTop_.begin(), usedTop_.end(), k) != usedTop_.end()) continue;
        if (std::any_of(ignore.begin(), ignore.end(), [&](const char* i) { return k == i; })) continue;
        out.push_back(k);
    }
    return out;
}

// ---------------------------------------------------------------- ObjectBuilder

namespace {
constexpr int kMaxTemplateDepth = 16;
} // namespace

int& ObjectBuilder::nestingDepth() {
    thread_local int depth = 0;
    return depth;
}

ObjectBuilder::ObjectBuilder(std::string file, const json& objects, World* world)
    : file_(std::move(file)), world_(world) {
    if (!objects.is_array()) {
        errors_.push_back(file_ + ": \"objects\" must be an array");
        return;
    }
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) work_.push_back(Work{&*it, nullptr, ""});
}

ObjectBuilder::~ObjectBuilder() {
    if (!taken_)
        for (GameObject* r : roots_) delete r;
}

std::size_t ObjectBuilder::countObjects(const json& objects) {
    std::size_t n = 0;
    if (!objects.is_array()) return 0;
    for (const auto& o : objects) {
        ++n;
        if (o.is_object()) {
            auto ch = o.find("children");
            if (ch != o.end()) n += countObjects(*ch);
        }
    }
    return n;
}

bool ObjectBuilder::step(std::size_t budget) {
    while (budget-- > 0 && !work_.empty() && errors_.empty()) {
        Work w = work_.back();
        work_.pop_back();
        buildOne(w);
    }
    return work_.empty() || !errors_.empty();
}

void ObjectBuilder::readObjectKeys(GameObject* o, const json& node, const std::string& where) {
    auto str = [&](const char* key, std::string& out) {
        auto it = node.find(key);
        if (it == node.end()) return;
        if (it->is_string())
            out = it->get<std::string>();
        else
            errors_.push_back(where + ": '" + key + "' must be a string");
    };
    str("name", o->name_);
    str("tag", o->tag_);
    if (auto it = node.find("layer"); it != node.end()) {
        int layer = -1;
        if (it->is_number_integer())
            layer = it->get<int>();
        else if (it->is_string())
            layer = Layers::nameToLayer(it->get<std::string>());
        if (layer < 0 || layer >= Layers::kCount)
            errors_.push_back(where + ": 'layer' " + it->dump() + " is not a layer");
        else
            o->layer_ = layer;
    }
    if (auto it = node.find("active"); it != node.end()) {
        if (it->is_boolean())
            o->activeSelf_ = it->get<bool>();
        else
            errors_.push_back(where + ": 'active' must be true or false");
    }
    std::vector<std::string> errs;
    JsonFieldReader placement(node, where, errs, nullptr);
    placement.visit("position", o->localPosition_);
    placement.visit("rotation", o->localRotation_);
    placement.visit("scale", o->localScale_);
    for (auto& e : errs) errors_.push_back(std::move(e));
}

GameObject* ObjectBuilder::buildOne(const Work& w) {
    const json& node = *w.node;
    std::string label = w.path.empty() ? std::string("?") : w.path;
    if (!node.is_object()) {
        errors_.push_back(file_ + ": object under '" + label + "' is not a JSON object");
        return nullptr;
    }
    std::string name = "GameObject";
    if (auto it = node.find("name"); it != node.end() && it->is_string()) name = it->get<std::string>();
    std::string path = w.parent ? w.path + "/" + name : name;
    std::string where = file_ + ": object '" + path + "'";

    GameObject* o = nullptr;
    if (auto it = node.find("template"); it != node.end()) {
        if (!it->is_string()) {
            errors_.push_back(where + ": 'template' must be a resource path");
            return nullptr;
        }
        int& templateDepth = nestingDepth();
        if (templateDepth >= kMaxTemplateDepth) {
            errors_.push_back(where + ": templates nested too deeply (a template that contains itself?)");
            return nullptr;
        }
        ++templateDepth;
        const Template* tpl = Resources::load<Template>(it->get<std::string>());
        --templateDepth;
        if (!tpl) {
            errors_.push_back(where + ": template \"" + it->get<std::string>() + "\" is missing or malformed");
            return nullptr;
        }
        ++templateDepth;
        json one = json::array({tpl->root()});
        ObjectBuilder inner(tpl->file(), one, world_);
        inner.step(std::numeric_limits<std::size_t>::max());
        bool ok = inner.finish();
        --templateDepth;
        if (!ok) {
            for (const auto& e : inner.errors()) errors_.push_back(e);
            errors_.push_back(where + ": template \"" + it->get<std::string>() + "\" could not be built");
            return nullptr;
        }
        auto roots = inner.take();
        o = roots.front();
        built_ += inner.builtCount();
    } else {
        o = new GameObject(name, world_);
        ++built_;
    }
    if (node.find("name") == node.end() && o->name_ != name) {
        name = o->name_;
        path = w.parent ? w.path + "/" + name : name;
        where = file_ + ": object '" + path + "'";
    }
    // Attach first so a failure below frees the object with the rest.
    if (w.parent) {
        o->parent_ = w.parent;
        w.parent->children_.push_back(o);
    } else {
        roots_.push_back(o);
    }
    readObjectKeys(o, node, where);

    if (auto it = node.find("components"); it != node.end()) {
        if (!it->is_array()) {
            errors_.push_back(where + ": 'components' must be an array");
            return o;
        }
        for (std::size_t i = 0; i < it->size(); ++i) {
            const json& cn = (*it)[i];
            auto tn = cn.is_object() ? cn.find("type") : cn.end();
            if (tn == cn.end() || !tn->is_string()) {
                errors_.push_back(where + ": component " + std::to_string(i) + " has no \"type\"");
                continue;
            }
            std::string typeName = tn->get<std::string>();
            unsigned hooks = 0;
            auto comp = TypeRegistry::createComponent(typeName, hooks);
            if (!comp) {
                errors_.push_back(where + ": unknown component type \"" + typeName + "\"");
                continue;
            }
            std::string cwhere = where + ": component '" + typeName + "'";
            if (auto en = cn.find("enabled"); en != cn.end()) {
                if (en->is_boolean())
                    comp->enabled_ = en->get<bool>();
                else
                    errors_.push_back(cwhere + ": 'enabled' must be true or false");
            }
            Component* raw = comp.get();
            raw->gameObject_ = o;
            raw->hooks_ = hooks;
            raw->typeName_ = typeName;
            o->components_.push_back(std::move(comp));
            JsonFieldReader reader(cn, cwhere, errors_, &refs_);
            raw->visitFields(reader);
            for (const auto& k : reader.unusedKeys({"type", "enabled"}))
                Log::warning(cwhere + ": unknown field '" + k + "' ignored");
        }
    }
    if (auto it = node.find("children"); it != node.end()) {
        if (!it->is_array()) {
            errors_.push_back(where + ": 'children' must be an array");
            return o;
        }
        for (auto c = it->rbegin(); c != it->rend(); ++c) work_.push_back(Work{&*c, o, path});
    }
    return o;
}

GameObject* ObjectBuilder::resolvePath(const std::string& path) const {
    auto slash = path.find('/');
    std::string first = path.substr(0, slash);
    for (GameObject* r : roots_) {
        if (r->name_ != first) continue;
        if (slash == std::string::npos) return r;
        if (GameObject* c = r->findChild(std::string_view(path).substr(slash + 1))) return c;
    }
    return nullptr;
}

bool ObjectBuilder::finish() {
    if (!work_.empty() && errors_.empty()) step(std::numeric_limits<std::size_t>::max());
    if (!errors_.empty()) return false;
    for (auto& r : refs_) {
        GameObject* target = resolvePath(r.path);
        if (!target) {
            errors_.push_back(r.where + ": no object \"" + r.path + "\" in this file");
            continue;
        }
        if (!r.field->assignObject(target)) errors_.push_back(r.where + ": object \"" + r.path + "\" has no component of the field's type");
    }
    refs_.clear();
    return errors_.empty();
}

std::string ObjectBuilder::errorText() const {
    std::string s;
    for (const auto& e : errors_) {
        if (!s.empty()) s += "\n";
        s += e;
    }
    return s;
}

std::vector<GameObject*> ObjectBuilder::take() {
    taken_ = true;
    return roots_;
}

void ObjectBuilder::makeReady(GameObject* o) {
    o->dispatchReady_ = true;
    for (GameObject* c : o->children_) makeReady(c);
}

} // namespace Tolvane::Platform
