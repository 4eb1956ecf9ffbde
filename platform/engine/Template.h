#pragma once
// Templates: an object with its components and children, kept in a file
//   {"objects": [ { "name": "Car", "components": [...], "children": [...] } ]}
// or a variant of another template ({"base": "Vehicles/Car", "overrides": [...]}, see
// Loader.h), and created in the active world (or under a parent) as often as wanted.
// The file is compiled once, when the template loads; instantiating builds from that.

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Resources.h"

namespace Tolvane::Platform {

class Blueprint;
class GameObject;

class Template : public Asset {
public:
    using AssetFamily = Template;
    static inline const std::vector<std::string> kExtensions{".json"};
    static std::unique_ptr<Template> loadAsset(const ResourceFile& file);
    // Builds a template from JSON text (tests, tools); none with a log line when malformed.
    static std::unique_ptr<Template> fromJson(const std::string& text, const std::string& label);

    // Creates the object active (unless the template's root is inactive) at the
    // given world placement, under `parent` or at the root of the active world.
    // None, with an error line, when the template's contents cannot be built.
    GameObject* instantiate(Vector3 position, Quaternion rotation, GameObject* parent = nullptr) const;
    GameObject* instantiate(GameObject* parent = nullptr) const;

    const Blueprint& blueprint() const { return *blueprint_; }
    const std::string& file() const { return file_; }

private:
    static std::unique_ptr<Template> make(std::shared_ptr<const Blueprint> blueprint, const std::string& label);
    GameObject* spawn(GameObject* parent, const Vector3* position, const Quaternion* rotation) const;
    std::shared_ptr<const Blueprint> blueprint_; // one root object
    std::string file_;
};

// Creates an object from a template: the usual entry point.
GameObject* instantiate(const Template* tpl, Vector3 position, Quaternion rotation, GameObject* parent = nullptr);

} // namespace Tolvane::Platform
