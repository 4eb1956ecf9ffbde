#pragma once
// Reading worlds, templates and data assets from JSON.
//
// Object node:
//   { "name": "Car", "tag": "Player", "layer": "Car" | 8, "active": true,
//     "position": [x,y,z], "rotation": [x,y,z] (Euler degrees) | [x,y,z,w], "scale": [x,y,z],
//     "components": [ {"type": "VehicleScript", "enabled": true, <fields>} ],
//     "children": [ <object nodes> ],
//     "template": "Vehicles/X5" }   // an instance of a template; the keys above override it
// Field values: numbers, booleans, strings; vectors as arrays; colours as [r,g,b(,a)]
// in 0..1 or "#RRGGBB(AA)"; enumerations as numbers or member names; object
// references as paths within the same file ("Canvas/Panel"); asset references as
// resource paths ("Vehicles/X5"); arrays; nested structs as objects.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Fields.h"

namespace Tolvane::Platform {

class GameObject;
class World;

// Parses a file; on failure returns false with a message naming the file.
bool readJsonFile(const std::string& path, nlohmann::json& out, std::string& error);

// Reads fields from a JSON object. Errors name `where` and the field.
class JsonFieldReader final : public FieldVisitor {
public:
    struct PendingRef {
        std::unique_ptr<RefField> field;
        std::string path;
        std::string where;
    };

    JsonFieldReader(const nlohmann::json& node, std::string where, std::vector<std::string>& errors,
                    std::vector<PendingRef>* objectRefs);

    void visit(const char* name, bool& v) override;
    void visit(const char* name, std::int32_t& v) override;
    void visit(const char* name, std::int64_t& v) override;
    void visit(const char* name, float& v) override;
    void visit(const char* name, double& v) override;
    void visit(const char* name, std::string& v) override;
    void visit(const char* name, Vector2& v) override;
    void visit(const char* name, Vector3& v) override;
    void visit(const char* name, Quaternion& v) override;
    void visit(const char* name, Color& v) override;
    void visitEnum(const char* name, std::int64_t& v, std::string_view (*nameOf)(std::int64_t)) override;
    void visitRef(const char* name, RefField& ref) override;
    void visitArray(const char* name, ArrayField& array) override;
    bool beginStruct(const char* name) override;
    void endStruct() override;
    void reject(const char* name, const std::string& what) override { fail(name, what); }

    // Keys of the top-level node that no field read (typing mistakes in files).
    std::vector<std::string> unusedKeys(std::initializer_list<const char*> ignore) const;

private:
    const nlohmann::json* node(const char* name);
    void fail(const char* name, const std::string& what);
    std::string fieldPath(const char* name) const;

    std::vector<const nlohmann::json*> stack_;
    std::vector<std::string> names_;
    std::string where_;
    std::vector<std::string>& errors_;
    std::vector<PendingRef>* objectRefs_;
    std::vector<std::string> usedTop_;
};

// Builds objects from an array of object nodes, step by step. The objects are kept
// out of every world's callbacks until activated.
class ObjectBuilder {
public:
    ObjectBuilder(std::string file, const nlohmann::json& objects, World* world);
    ~ObjectBuilder();

    static std::size_t countObjects(const nlohmann::json& objects);
    // Builds up to `budget` objects; true once everything is built (or failed).
    bool step(std::size_t budget);
    // Resolves object references; false when there are errors.
    bool finish();
    bool failed() const { return !errors_.empty(); }
    const std::vector<std::string>& errors() const { return errors_; }
    std::string errorText() const;
    std::size_t builtCount() const { return built_; }

    // The built roots; the caller owns them after take().
    std::vector<GameObject*> take();
    // Lets built objects receive callbacks (call before activating them).
    static void makeReady(GameObject* o);
    // How deep templates are nested in the build running now (guards against loops).
    static int& nestingDepth();

private:
    struct Work {
        const nlohmann::json* node;
        GameObject* parent;
        std::string path;
    };
    GameObject* buildOne(const Work& w);
    GameObject* resolvePath(const std::string& path) const;
    void readObjectKeys(GameObject* o, const nlohmann::json& node, const std::string& where);

    std::string file_;
    World* world_;
    std::vector<Work> work_;
    std::vector<GameObject*> roots_;
    std::vector<std::string> errors_;
    std::vector<JsonFieldReader::PendingRef> refs_;
    std::size_t built_ = 0;
    bool taken_ = false;
};

} // namespace Tolvane::Platform
