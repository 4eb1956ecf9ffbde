#pragma once
// The JSON side of the loaders, for the engine's own loaders only: game code reads
// files through Loader.h, Template.h and DataAsset.h, which show no JSON types.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Fields.h"

namespace Tolvane::Platform {

// Parses a file; on failure returns false with a message naming the file.
bool readJsonFile(const std::string& path, nlohmann::json& out, std::string& error);

// Reads fields from a JSON object. Errors name `where` and the field.
class JsonFieldReader final : public FieldVisitor {
public:
    struct PendingRef {
        std::unique_ptr<RefField> field;
        std::string path;  // the object path written in the file
        std::string where; // file, object, component and field, for errors
        std::string name;  // the field's path within its component ("onClick[0].target")
    };
    // A method bound by name whose binding the file sets (its target or its method).
    struct MethodBinding {
        std::string targetField; // the field path of the target reference
        std::string method;
        std::string component;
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
    void visitMethodBinding(const char* targetField, const char* methodField, const std::string& method,
                            const std::string& component) override;
    void reject(const char* name, const std::string& what) override { fail(name, what); }

    // Keys of the top-level node that no field read (typing mistakes in files).
    std::vector<std::string> unusedKeys(std::initializer_list<const char*> ignore) const;
    // Paths of the reference fields the node wrote (set, cleared or pointed elsewhere).
    const std::vector<std::string>& touchedRefs() const { return touchedRefs_; }
    std::vector<MethodBinding>& bindings() { return bindings_; }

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
    std::vector<std::string> touchedRefs_;
    std::vector<MethodBinding> bindings_;
};

class Blueprint;

// Compiles a template file's document: {"objects": [ <one root> ]} or a variant
// {"base": "Path", <instance keys>}. `resourcePath` guards against templates that
// contain themselves. None with the errors in `errors`.
std::shared_ptr<const Blueprint> compileTemplate(const nlohmann::json& doc, const std::string& file,
                                                 const std::string& resourcePath, std::vector<std::string>& errors);
// The name of a blueprint's first root object.
const std::string& rootName(const Blueprint& blueprint);

} // namespace Tolvane::Platform
