#include "platform/engine/Loader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <variant>

#include "platform/base/Log.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Layers.h"
#include "platform/engine/LoaderJson.h"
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

namespace {

// "colours[1].value": the names of nested fields joined as files write them.
std::string joinPath(const std::vector<std::string>& names, const char* name) {
    std::string p;
    for (const auto& n : names) {
        if (n.empty()) continue;
        if (!p.empty() && n[0] != '[') p += '.';
        p += n;
    }
    if (name) {
        if (!p.empty()) p += '.';
        p += name;
    }
    return p;
}

} // namespace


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

std::string JsonFieldReader::fieldPath(const char* name) const { return joinPath(names_, name); }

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
    touchedRefs_.push_back(fieldPath(name));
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
    objectRefs_->push_back(PendingRef{ref.clone(), path, where_ + ": field '" + fieldPath(name) + "'", fieldPath(name)});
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

void JsonFieldReader::visitMethodBinding(const char* targetField, const char* methodField, const std::string& method,
                                         const std::string& component) {
    if (!objectRefs_) return;
    const json* top = stack_.back();
    if (!top->is_object() || (!top->contains(targetField) && !top->contains(methodField))) return;
    bindings_.push_back(MethodBinding{fieldPath(targetField), method, component,
                                      where_ + ": field '" + fieldPath(methodField) + "'"});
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

// ---------------------------------------------------------------- Blueprints

namespace {

constexpr int kMaxTemplateDepth = 16;
constexpr int kMaxObjectDepth = 256;

struct TapeArray {
    std::size_t size;
};
// A reference field's value: an asset, or an object of the same blueprint given as
// the distance from the owner's node to the target's (so copies of a tree keep it).
struct TapeRef {
    Ref<Object> asset;
    int nodeDelta = 0;
    bool toNode = false;
    std::string field; // the field's path in its component
};
using TapeValue = std::variant<bool, std::int32_t, std::int64_t, float, double, std::string, Vector2, Vector3,
                               Quaternion, Color, TapeArray, TapeRef>;

// Writes down every field of a component in visiting order.
class TapeRecorder final : public FieldVisitor {
public:
    explicit TapeRecorder(std::vector<TapeValue>& tape) : tape_(tape) {}
    void visit(const char*, bool& v) override { put(v); }
    void visit(const char*, std::int32_t& v) override { put(v); }
    void visit(const char*, std::int64_t& v) override { put(v); }
    void visit(const char*, float& v) override { put(v); }
    void visit(const char*, double& v) override { put(v); }
    void visit(const char*, std::string& v) override { put(v); }
    void visit(const char*, Vector2& v) override { put(v); }
    void visit(const char*, Vector3& v) override { put(v); }
    void visit(const char*, Quaternion& v) override { put(v); }
    void visit(const char*, Color& v) override { put(v); }
    void visitEnum(const char*, std::int64_t& v, std::string_view (*)(std::int64_t)) override { put(v); }
    void visitRef(const char* name, RefField& ref) override {
        TapeRef r;
        r.field = joinPath(names_, name);
        if (ref.isAsset()) r.asset = ref.targetObject();
        tape_.emplace_back(std::move(r));
    }
    void visitArray(const char* name, ArrayField& array) override {
        tape_.emplace_back(TapeArray{array.size()});
        names_.push_back(name ? name : "");
        for (std::size_t i = 0; i < array.size(); ++i) {
            names_.push_back("[" + std::to_string(i) + "]");
            array.visitElement(i, *this);
            names_.pop_back();
        }
        names_.pop_back();
    }
    bool beginStruct(const char* name) override {
        names_.push_back(name ? name : "");
        return true;
    }
    void endStruct() override { names_.pop_back(); }

private:
    template <class T>
    void put(const T& v) {
        tape_.emplace_back(std::in_place_type<T>, v);
    }
    std::vector<TapeValue>& tape_;
    std::vector<std::string> names_;
};

// Plays a recorded tape back into a component of the same type. Object references
// are handed to `nodeRefs` (target node delta) to be set once the objects exist.
class TapePlayer final : public FieldVisitor {
public:
    using NodeRefs = std::vector<std::pair<std::unique_ptr<RefField>, int>>;
    TapePlayer(const std::vector<TapeValue>& tape, NodeRefs* nodeRefs) : tape_(tape), nodeRefs_(nodeRefs) {}
    void visit(const char*, bool& v) override { take(v); }
    void visit(const char*, std::int32_t& v) override { take(v); }
    void visit(const char*, std::int64_t& v) override { take(v); }
    void visit(const char*, float& v) override { take(v); }
    void visit(const char*, double& v) override { take(v); }
    void visit(const char*, std::string& v) override { take(v); }
    void visit(const char*, Vector2& v) override { take(v); }
    void visit(const char*, Vector3& v) override { take(v); }
    void visit(const char*, Quaternion& v) override { take(v); }
    void visit(const char*, Color& v) override { take(v); }
    void visitEnum(const char*, std::int64_t& v, std::string_view (*)(std::int64_t)) override { take(v); }
    void visitRef(const char*, RefField& ref) override {
        if (const TapeRef* r = next<TapeRef>()) {
            if (r->toNode) {
                ref.clear();
                if (nodeRefs_) nodeRefs_->emplace_back(ref.clone(), r->nodeDelta);
            } else {
                ref.assignTarget(r->asset.get());
            }
        }
    }
    void visitArray(const char*, ArrayField& array) override {
        if (const TapeArray* a = next<TapeArray>()) {
            array.resize(a->size);
            for (std::size_t i = 0; i < a->size; ++i) array.visitElement(i, *this);
        }
    }
    bool beginStruct(const char*) override { return true; }
    void endStruct() override {}

private:
    template <class T>
    const T* next() {
        if (i_ >= tape_.size()) return nullptr;
        return std::get_if<T>(&tape_[i_++]);
    }
    template <class T>
    void take(T& v) {
        if (const T* p = next<T>()) v = *p;
    }
    const std::vector<TapeValue>& tape_;
    NodeRefs* nodeRefs_;
    std::size_t i_ = 0;
};

struct CompiledComponent {
    std::string type;
    bool enabled = true;
    std::vector<TapeValue> tape;

    TapeRef* refField(std::string_view field) {
        for (auto& v : tape)
            if (auto* r = std::get_if<TapeRef>(&v); r && r->field == field) return r;
        return nullptr;
    }
};

struct CompiledNode {
    std::string name = "GameObject";
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::one();
    // Shared between the blueprints that hold the same component unchanged.
    std::vector<std::shared_ptr<CompiledComponent>> components;
    std::vector<int> children;
    int parent = -1;
};

// Resource paths of the templates being compiled now (a template that contains itself).
std::vector<std::string>& templatesInProgress() {
    thread_local std::vector<std::string> stack;
    return stack;
}

} // namespace

class Blueprint {
public:
    std::string file;
    std::vector<CompiledNode> nodes; // detached nodes (removed by an override) stay, unreachable
    std::vector<int> roots;
    std::size_t count = 0; // reachable nodes
};

std::size_t objectCount(const Blueprint& blueprint) { return blueprint.count; }

const std::string& rootName(const Blueprint& blueprint) {
    static const std::string none;
    return blueprint.roots.empty() ? none : blueprint.nodes[static_cast<std::size_t>(blueprint.roots.front())].name;
}

class ObjectBuilder::Compiler {
public:
    Compiler(std::string file, std::vector<std::string>& errors) : bp_(std::make_shared<Blueprint>()), errors_(errors) {
        bp_->file = std::move(file);
    }

    void roots(const json& objects) {
        if (!objects.is_array()) {
            errors_.push_back(bp_->file + ": \"objects\" must be an array");
            return;
        }
        for (const auto& o : objects) node(o, -1, "", 0, nullptr);
    }

    // Compiles one object node (and what is below it); its index, or -1 after an error.
    int node(const json& n, int parent, const std::string& parentPath, int depth, const std::string* base);

    std::shared_ptr<const Blueprint> finish();

private:
    struct PendingPath {
        int node;
        std::size_t comp;
        std::string field;
        std::string path;
        std::string where;
        std::unique_ptr<RefField> ref;
        std::shared_ptr<Component> keep; // the component the reference field lives in
    };
    struct PendingMethod {
        int node;
        std::size_t comp;
        JsonFieldReader::MethodBinding binding;
    };

    CompiledNode& at(int i) { return bp_->nodes[static_cast<std::size_t>(i)]; }
    void fail(std::string message) { errors_.push_back(std::move(message)); }
    void readObjectKeys(int node, const json& n, const std::string& where);
    void addComponent(int node, const json& cn, std::size_t i, const std::string& where);
    void overrideComponent(int node, std::size_t slot, const json& ov, const std::string& where);
    void applyOverride(int root, const json& ov, std::size_t i, const std::string& where, int depth);
    void keepReader(int node, std::size_t slot, JsonFieldReader& reader, std::vector<JsonFieldReader::PendingRef>& refs,
                    std::unique_ptr<Component> temp);
    int embed(const Blueprint& src, int parent);
    int findBelow(int from, std::string_view path) const;
    int findInFile(std::string_view path) const;
    std::string nodePath(int i) const;

    std::shared_ptr<Blueprint> bp_;
    std::vector<std::string>& errors_;
    std::vector<PendingPath> paths_;
    std::vector<PendingMethod> methods_;
    bool removedAny_ = false;
};

namespace {

std::unique_ptr<Component> makeComponent(const std::string& type) {
    unsigned hooks = 0;
    return TypeRegistry::createComponent(type, hooks);
}

} // namespace

int ObjectBuilder::Compiler::node(const json& n, int parent, const std::string& parentPath, int depth,
                                  const std::string* base) {
    std::string label = parentPath.empty() ? std::string("?") : parentPath;
    if (!n.is_object()) {
        fail(bp_->file + ": object under '" + label + "' is not a JSON object");
        return -1;
    }
    if (depth >= kMaxObjectDepth) {
        if (label.size() > 80) label = "..." + label.substr(label.size() - 80);
        fail(bp_->file + ": object under '" + label + "': objects nested deeper than " + std::to_string(kMaxObjectDepth) +
             " levels");
        return -1;
    }
    std::string name = "GameObject";
    if (auto it = n.find("name"); it != n.end() && it->is_string()) name = it->get<std::string>();
    std::string path = parent >= 0 ? parentPath + "/" + name : name;
    std::string where = bp_->file + ": object '" + path + "'";

    std::string templateName;
    bool instance = base != nullptr;
    if (base) {
        templateName = *base;
    } else if (auto it = n.find("template"); it != n.end()) {
        instance = true;
        if (!it->is_string()) {
            fail(where + ": 'template' must be a resource path");
            return -1;
        }
        templateName = it->get<std::string>();
    }

    int idx;
    if (instance) {
        const char* what = base ? "base" : "template";
        auto& inProgress = templatesInProgress();
        if (std::find(inProgress.begin(), inProgress.end(), templateName) != inProgress.end()) {
            fail(where + ": " + what + " \"" + templateName + "\" contains itself (templates nested too deeply)" +
                 (base && inProgress.back() == templateName ? ": a variant based on itself" : ""));
            return -1;
        }
        if (static_cast<int>(inProgress.size()) >= kMaxTemplateDepth) {
            fail(where + ": templates nested too deeply");
            return -1;
        }
        const Template* tpl = Resources::load<Template>(templateName);
        if (!tpl) {
            fail(where + ": " + what + " \"" + templateName + "\" is missing or malformed");
            return -1;
        }
        idx = embed(tpl->blueprint(), parent);
        if (n.find("name") == n.end()) {
            name = at(idx).name;
            path = parent >= 0 ? parentPath + "/" + name : name;
            where = bp_->file + ": object '" + path + "'";
        }
    } else {
        idx = static_cast<int>(bp_->nodes.size());
        bp_->nodes.emplace_back();
        at(idx).name = name;
        at(idx).parent = parent;
    }
    if (parent >= 0)
        at(parent).children.push_back(idx);
    else
        bp_->roots.push_back(idx);
    readObjectKeys(idx, n, where);

    if (auto it = n.find("components"); it != n.end()) {
        if (!it->is_array()) {
            fail(where + ": 'components' must be an array");
        } else {
            for (std::size_t i = 0; i < it->size(); ++i) addComponent(idx, (*it)[i], i, where);
        }
    }
    if (auto it = n.find("children"); it != n.end()) {
        if (!it->is_array()) {
            fail(where + ": 'children' must be an array");
        } else {
            for (const auto& c : *it) node(c, idx, path, depth + 1, nullptr);
        }
    }
    if (auto it = n.find("overrides"); it != n.end()) {
        if (!instance) {
            fail(where + ": 'overrides' change a template's objects; this object is no template instance");
        } else if (!it->is_array()) {
            fail(where + ": 'overrides' must be an array");
        } else {
            for (std::size_t i = 0; i < it->size(); ++i) applyOverride(idx, (*it)[i], i, where, depth);
        }
    }
    return idx;
}

void ObjectBuilder::Compiler::readObjectKeys(int idx, const json& n, const std::string& where) {
    auto str = [&](const char* key, std::string& out) {
        auto it = n.find(key);
        if (it == n.end()) return;
        if (it->is_string())
            out = it->get<std::string>();
        else
            fail(where + ": '" + key + "' must be a string");
    };
    CompiledNode& o = at(idx);
    str("name", o.name);
    str("tag", o.tag);
    if (auto it = n.find("layer"); it != n.end()) {
        int layer = -1;
        if (it->is_number_integer())
            layer = it->get<int>();
        else if (it->is_string())
            layer = Layers::nameToLayer(it->get<std::string>());
        if (layer < 0 || layer >= Layers::kCount)
            fail(where + ": 'layer' " + (it->is_primitive() ? it->dump() : std::string("of this kind")) + " is not a layer");
        else
            o.layer = layer;
    }
    if (auto it = n.find("active"); it != n.end()) {
        if (it->is_boolean())
            o.active = it->get<bool>();
        else
            fail(where + ": 'active' must be true or false");
    }
    JsonFieldReader placement(n, where, errors_, nullptr);
    placement.visit("position", o.position);
    placement.visit("rotation", o.rotation);
    placement.visit("scale", o.scale);
}

void ObjectBuilder::Compiler::keepReader(int idx, std::size_t slot, JsonFieldReader& reader,
                                         std::vector<JsonFieldReader::PendingRef>& refs, std::unique_ptr<Component> temp) {
    std::shared_ptr<Component> keep(std::move(temp));
    for (auto& r : refs)
        paths_.push_back(PendingPath{idx, slot, std::move(r.name), std::move(r.path), std::move(r.where), std::move(r.field),
                                     keep});
    for (auto& b : reader.bindings()) methods_.push_back(PendingMethod{idx, slot, std::move(b)});
}

void ObjectBuilder::Compiler::addComponent(int idx, const json& cn, std::size_t i, const std::string& where) {
    auto tn = cn.is_object() ? cn.find("type") : cn.end();
    if (!cn.is_object() || tn == cn.end() || !tn->is_string()) {
        fail(where + ": component " + std::to_string(i) + " has no \"type\"");
        return;
    }
    std::string typeName = tn->get<std::string>();
    auto comp = makeComponent(typeName);
    if (!comp) {
        fail(where + ": unknown component type \"" + typeName + "\"");
        return;
    }
    std::string cwhere = where + ": component '" + typeName + "'";
    auto cc = std::make_shared<CompiledComponent>();
    cc->type = typeName;
    if (auto en = cn.find("enabled"); en != cn.end()) {
        if (en->is_boolean())
            cc->enabled = en->get<bool>();
        else
            fail(cwhere + ": 'enabled' must be true or false");
    }
    std::vector<JsonFieldReader::PendingRef> refs;
    JsonFieldReader reader(cn, cwhere, errors_, &refs);
    comp->visitFields(reader);
    for (const auto& k : reader.unusedKeys({"type", "enabled"})) Log::warning(cwhere + ": unknown field '" + k + "' ignored");
    TapeRecorder rec(cc->tape);
    comp->visitFields(rec);
    std::size_t slot = at(idx).components.size();
    at(idx).components.push_back(std::move(cc));
    keepReader(idx, slot, reader, refs, std::move(comp));
}

void ObjectBuilder::Compiler::overrideComponent(int idx, std::size_t slot, const json& ov, const std::string& cwhere) {
    std::shared_ptr<CompiledComponent> old = at(idx).components[slot];
    auto comp = makeComponent(old->type);
    if (!comp) {
        fail(cwhere + ": unknown component type \"" + old->type + "\"");
        return;
    }
    TapePlayer player(old->tape, nullptr);
    comp->visitFields(player);
    auto cc = std::make_shared<CompiledComponent>();
    cc->type = old->type;
    cc->enabled = old->enabled;
    if (auto en = ov.find("enabled"); en != ov.end()) {
        if (en->is_boolean())
            cc->enabled = en->get<bool>();
        else
            fail(cwhere + ": 'enabled' must be true or false");
    }
    std::vector<JsonFieldReader::PendingRef> refs;
    JsonFieldReader reader(ov, cwhere, errors_, &refs);
    comp->visitFields(reader);
    for (const auto& k : reader.unusedKeys({"path", "component", "index", "enabled"}))
        fail(cwhere + ": no field '" + k + "' in this component");
    TapeRecorder rec(cc->tape);
    comp->visitFields(rec);
    const auto& touched = reader.touchedRefs();
    auto isTouched = [&](const std::string& f) { return std::find(touched.begin(), touched.end(), f) != touched.end(); };
    // Object references the override leaves alone keep the template's targets.
    for (auto& v : cc->tape)
        if (auto* r = std::get_if<TapeRef>(&v); r && !r->asset && !isTouched(r->field))
            if (const TapeRef* was = old->refField(r->field)) {
                r->toNode = was->toNode;
                r->nodeDelta = was->nodeDelta;
            }
    // Values of this file set before the override give way to it.
    std::erase_if(paths_, [&](const PendingPath& p) { return p.node == idx && p.comp == slot && isTouched(p.field); });
    at(idx).components[slot] = std::move(cc);
    keepReader(idx, slot, reader, refs, std::move(comp));
}

void ObjectBuilder::Compiler::applyOverride(int root, const json& ov, std::size_t i, const std::string& where, int depth) {
    if (!ov.is_object()) {
        fail(where + ": override " + std::to_string(i) + " is not a JSON object");
        return;
    }
    auto p = ov.find("path");
    if (p == ov.end() || !p->is_string()) {
        fail(where + ": override " + std::to_string(i) + " needs a \"path\" (\"\" for the instance's root)");
        return;
    }
    std::string opath = p->get<std::string>();
    std::string owhere = where + ": override '" + opath + "'";
    int target = opath.empty() ? root : findBelow(root, opath);
    if (target < 0) {
        fail(owhere + ": no object \"" + opath + "\" in the instance");
        return;
    }
    if (auto c = ov.find("component"); c != ov.end()) {
        if (!c->is_string()) {
            fail(owhere + ": 'component' must be a component type");
            return;
        }
        std::string type = c->get<std::string>();
        std::int64_t index = 0;
        if (auto ix = ov.find("index"); ix != ov.end()) {
            if (!ix->is_number_integer() || ix->get<std::int64_t>() < 0) {
                fail(owhere + ": 'index' must be a whole number of 0 or more");
                return;
            }
            index = ix->get<std::int64_t>();
        }
        const auto& comps = at(target).components;
        for (std::size_t s = 0; s < comps.size(); ++s)
            if (comps[s]->type == type && index-- == 0) {
                overrideComponent(target, s, ov, owhere + ": component '" + type + "'");
                return;
            }
        fail(owhere + ": no component '" + type + "' on that object" +
             (ov.contains("index") ? " at index " + ov["index"].dump() : std::string()));
        return;
    }
    static const char* const kKeys[] = {"path", "name", "tag", "layer", "active", "position", "rotation",
                                        "scale", "components", "children", "remove"};
    for (auto it = ov.begin(); it != ov.end(); ++it)
        if (std::none_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return it.key() == k; }))
            fail(owhere + ": unknown key '" + it.key() + "'");
    if (auto r = ov.find("remove"); r != ov.end()) {
        if (!r->is_boolean()) {
            fail(owhere + ": 'remove' must be true or false");
            return;
        }
        if (r->get<bool>()) {
            if (target == root) {
                fail(owhere + ": the instance's root cannot be removed");
                return;
            }
            std::erase(at(at(target).parent).children, target);
            removedAny_ = true;
            return;
        }
    }
    readObjectKeys(target, ov, owhere);
    if (auto it = ov.find("components"); it != ov.end()) {
        if (!it->is_array()) {
            fail(owhere + ": 'components' must be an array");
        } else {
            for (std::size_t k = 0; k < it->size(); ++k) addComponent(target, (*it)[k], k, owhere);
        }
    }
    if (auto it = ov.find("children"); it != ov.end()) {
        if (!it->is_array()) {
            fail(owhere + ": 'children' must be an array");
        } else {
            std::string targetPath = nodePath(target);
            for (const auto& c : *it) node(c, target, targetPath, depth + 1, nullptr);
        }
    }
}

int ObjectBuilder::Compiler::embed(const Blueprint& src, int parent) {
    int offset = static_cast<int>(bp_->nodes.size());
    for (const CompiledNode& n : src.nodes) {
        CompiledNode& c = bp_->nodes.emplace_back(n);
        if (c.parent >= 0) c.parent += offset;
        for (int& ch : c.children) ch += offset;
    }
    int root = src.roots.front() + offset;
    at(root).parent = parent;
    return root;
}

int ObjectBuilder::Compiler::findBelow(int from, std::string_view path) const {
    int cur = from;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        int next = -1;
        for (int c : bp_->nodes[static_cast<std::size_t>(cur)].children)
            if (bp_->nodes[static_cast<std::size_t>(c)].name == part) {
                next = c;
                break;
            }
        if (next < 0) return -1;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return cur;
}

int ObjectBuilder::Compiler::findInFile(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (int r : bp_->roots) {
        if (bp_->nodes[static_cast<std::size_t>(r)].name != first) continue;
        if (slash == std::string_view::npos) return r;
        if (int c = findBelow(r, path.substr(slash + 1)); c >= 0) return c;
    }
    return -1;
}

std::string ObjectBuilder::Compiler::nodePath(int i) const {
    std::string p;
    for (int n = i; n >= 0; n = bp_->nodes[static_cast<std::size_t>(n)].parent)
        p = p.empty() ? bp_->nodes[static_cast<std::size_t>(n)].name : bp_->nodes[static_cast<std::size_t>(n)].name + "/" + p;
    return p;
}

std::shared_ptr<const Blueprint> ObjectBuilder::Compiler::finish() {
    // Nodes an override removed are no longer reachable from the roots.
    std::vector<char> reachable(bp_->nodes.size(), 0);
    std::vector<int> stack(bp_->roots.begin(), bp_->roots.end());
    std::size_t count = 0;
    while (!stack.empty()) {
        int n = stack.back();
        stack.pop_back();
        reachable[static_cast<std::size_t>(n)] = 1;
        ++count;
        for (int c : at(n).children) stack.push_back(c);
    }
    bp_->count = count;
    if (!errors_.empty()) return nullptr;
    if (removedAny_) {
        // A reference that a template holds into an object this file removed.
        for (std::size_t n = 0; n < bp_->nodes.size(); ++n) {
            if (!reachable[n]) continue;
            for (const auto& cc : bp_->nodes[n].components)
                for (const auto& v : cc->tape)
                    if (const auto* r = std::get_if<TapeRef>(&v); r && r->toNode) {
                        int target = static_cast<int>(n) + r->nodeDelta;
                        if (!reachable[static_cast<std::size_t>(target)])
                            fail(bp_->file + ": object '" + nodePath(static_cast<int>(n)) + "': component '" + cc->type +
                                 "': field '" + r->field + "' refers to '" + nodePath(target) + "', which an override removed");
                    }
        }
        if (!errors_.empty()) return nullptr;
    }

    for (PendingPath& p : paths_) {
        if (!reachable[static_cast<std::size_t>(p.node)]) continue;
        int target = findInFile(p.path);
        if (target < 0 || !reachable[static_cast<std::size_t>(target)]) {
            fail(p.where + ": no object \"" + p.path + "\" in this file");
            continue;
        }
        if (p.ref->needsComponent()) {
            bool ok = false;
            for (const auto& cc : at(target).components)
                if (auto probe = makeComponent(cc->type); probe && p.ref->acceptsComponent(*probe)) ok = true;
            if (!ok) {
                fail(p.where + ": object \"" + p.path + "\" has no component of the field's type");
                continue;
            }
        }
        if (TapeRef* r = at(p.node).components[p.comp]->refField(p.field)) {
            r->toNode = true;
            r->nodeDelta = target - p.node;
        }
    }
    paths_.clear();

    if (TypeRegistry::MethodLookup lookup = TypeRegistry::methodLookup()) {
        for (const PendingMethod& m : methods_) {
            if (!reachable[static_cast<std::size_t>(m.node)] || m.binding.method.empty()) continue;
            const TapeRef* r = at(m.node).components[m.comp]->refField(m.binding.targetField);
            if (!r || !r->toNode) continue; // no target: nothing is called, and the call logs it
            int target = m.node + r->nodeDelta;
            bool ok = false;
            for (const auto& cc : at(target).components) {
                auto probe = makeComponent(cc->type);
                if (!probe) continue;
                if (!m.binding.component.empty() && cc->type != m.binding.component &&
                    TypeRegistry::nameOf(typeid(*probe)) != m.binding.component)
                    continue;
                if (lookup(*probe, m.binding.method)) ok = true;
            }
            if (!ok)
                fail(m.binding.where + ": no method \"" + m.binding.method + "\" on object '" + nodePath(target) + "'" +
                     (m.binding.component.empty() ? std::string() : " (component '" + m.binding.component + "')"));
        }
    }
    methods_.clear();
    if (!errors_.empty()) return nullptr;
    return bp_;
}

std::shared_ptr<const Blueprint> compileWorldFile(const std::string& path, std::vector<std::string>& errors) {
    json doc;
    std::string err;
    if (!readJsonFile(path, doc, err)) {
        errors.push_back(err);
        return nullptr;
    }
    if (!doc.is_object() || !doc.contains("objects")) {
        errors.push_back(path + ": a world file holds {\"objects\": [...]}");
        return nullptr;
    }
    ObjectBuilder::Compiler c(path, errors);
    c.roots(doc["objects"]);
    return c.finish();
}

std::shared_ptr<const Blueprint> compileTemplate(const json& doc, const std::string& file, const std::string& resourcePath,
                                                 std::vector<std::string>& errors) {
    ObjectBuilder::Compiler c(file, errors);
    auto& inProgress = templatesInProgress();
    inProgress.push_back(resourcePath);
    struct Pop {
        std::vector<std::string>& s;
        ~Pop() { s.pop_back(); }
    } pop{inProgress};
    if (doc.is_object() && doc.contains("base")) {
        const json& base = doc["base"];
        if (!base.is_string() || base.get<std::string>().empty()) {
            errors.push_back(file + ": 'base' must be the resource path of a template");
            return nullptr;
        }
        std::string basePath = base.get<std::string>();
        if (c.node(doc, -1, "", 0, &basePath) < 0) return nullptr;
    } else {
        const json* rootNode = nullptr;
        if (doc.is_object()) {
            if (auto it = doc.find("objects"); it != doc.end() && it->is_array() && it->size() == 1)
                rootNode = &(*it)[0];
            else if (auto it2 = doc.find("object"); it2 != doc.end() && it2->is_object())
                rootNode = &*it2;
        }
        if (!rootNode) {
            errors.push_back(file + ": a template holds exactly one root object (\"objects\": [ {...} ]) or names its \"base\"");
            return nullptr;
        }
        if (c.node(*rootNode, -1, "", 0, nullptr) < 0) return nullptr;
    }
    return c.finish();
}

// ---------------------------------------------------------------- ObjectBuilder

struct ObjectBuilder::PendingObjectRef {
    std::unique_ptr<RefField> field;
    int target;
    int owner;
};

ObjectBuilder::ObjectBuilder(std::shared_ptr<const Blueprint> blueprint, World* world)
    : blueprint_(std::move(blueprint)), world_(world) {
    objects_.assign(blueprint_->nodes.size(), nullptr);
    for (auto it = blueprint_->roots.rbegin(); it != blueprint_->roots.rend(); ++it) work_.push_back(Work{*it, nullptr});
}

ObjectBuilder::~ObjectBuilder() {
    if (!taken_)
        for (GameObject* r : roots_) delete r;
}

bool ObjectBuilder::step(std::size_t budget) {
    while (budget-- > 0 && !work_.empty() && errors_.empty()) {
        Work w = work_.back();
        work_.pop_back();
        buildOne(w);
    }
    return work_.empty() || !errors_.empty();
}

void ObjectBuilder::buildOne(const Work& w) {
    const CompiledNode& n = blueprint_->nodes[static_cast<std::size_t>(w.node)];
    auto* o = new GameObject(n.name, world_);
    o->tag_ = n.tag;
    o->layer_ = n.layer;
    o->activeSelf_ = n.active;
    o->localPosition_ = n.position;
    o->localRotation_ = n.rotation;
    o->localScale_ = n.scale;
    objects_[static_cast<std::size_t>(w.node)] = o;
    ++built_;
    // Attach first so a failure below frees the object with the rest.
    if (w.parent) {
        o->parent_ = w.parent;
        w.parent->children_.push_back(o);
    } else {
        roots_.push_back(o);
    }
    o->components_.reserve(n.components.size());
    TapePlayer::NodeRefs nodeRefs;
    for (const auto& cc : n.components) {
        unsigned hooks = 0;
        auto comp = TypeRegistry::createComponent(cc->type, hooks);
        if (!comp) {
            errors_.push_back(blueprint_->file + ": object '" + o->path() + "': unknown component type \"" + cc->type + "\"");
            return;
        }
        Component* raw = comp.get();
        raw->gameObject_ = o;
        raw->hooks_ = hooks;
        raw->typeName_ = cc->type;
        raw->enabled_ = cc->enabled;
        o->components_.push_back(std::move(comp));
        TapePlayer player(cc->tape, &nodeRefs);
        raw->visitFields(player);
        for (auto& [field, delta] : nodeRefs) refs_.push_back(PendingObjectRef{std::move(field), w.node + delta, w.node});
        nodeRefs.clear();
    }
    for (auto c = n.children.rbegin(); c != n.children.rend(); ++c) work_.push_back(Work{*c, o});
}

bool ObjectBuilder::finish() {
    if (!work_.empty() && errors_.empty()) step(std::numeric_limits<std::size_t>::max());
    if (!errors_.empty()) return false;
    for (auto& r : refs_) {
        GameObject* target = objects_[static_cast<std::size_t>(r.target)];
        if (!target || !r.field->assignObject(target))
            errors_.push_back(blueprint_->file + ": object '" + objects_[static_cast<std::size_t>(r.owner)]->path() +
                              "': a reference to '" + (target ? target->path() : std::string("?")) + "' could not be set");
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
