#pragma once
// Reading worlds and templates: a file is compiled once into a blueprint (the object
// tree with every field already read and checked), and objects are built from the
// blueprint as often as wanted without reading the file again.
//
// Object node:
//   { "name": "Car", "tag": "Player", "layer": "Car" | 8, "active": true,
//     "position": [x,y,z], "rotation": [x,y,z] (Euler degrees) | [x,y,z,w], "scale": [x,y,z],
//     "components": [ {"type": "VehicleScript", "enabled": true, <fields>} ],
//     "children": [ <object nodes> ] }
// Field values: numbers, booleans, strings; vectors as arrays; colours as [r,g,b(,a)]
// in 0..1 or "#RRGGBB(AA)"; enumerations as numbers or member names; object
// references as paths within the same file ("Canvas/Panel"); asset references as
// resource paths ("Vehicles/X5"); arrays; nested structs as objects.
//
// Template instance: an object node with "template": "Vehicles/Car" builds that
// template's tree; its own keys then change the instance:
//   name, tag, layer, active, position, rotation, scale   of the instance's root
//   "components": [...], "children": [...]                  added to the root
//   "overrides": [ <override>, ... ]                       applied in order, each one
//     addressing an object of the instance by "path" (names below the root, "" the root):
//     {"path": "Body/Label", "component": "Text", "index": 0, "enabled": true, <fields>}
//         sets those fields of the path's component of that type ("index": the n-th
//         of that type, default the first); the other fields keep the template's values
//     {"path": "Spoiler", "active": false, "name": ..., "position": [...], ...}
//         sets object keys of the path's object
//     {"path": "Body", "components": [...], "children": [...]}   adds to that object
//     {"path": "Spoiler", "remove": true}                         drops that object
// Nested instances keep their overrides: a template's own overrides are part of the
// tree an instance of it starts from, and the instance's overrides come after them, so
// the outer file's value wins.
//
// Template file: {"objects": [ <one object node> ]}, or a variant of another template:
//   {"base": "Vehicles/Car", "name": "Sport", "overrides": [...], "components": [...]}
// which is the base's tree changed like an instance (the variant's values win over the
// base's). A base that is missing, malformed, or the variant itself is a load error.
//
// Errors name the file, the object, the override's path, the component and the field;
// a file with any error builds nothing. Object references and methods bound by name
// (see platform/ui/Actions.h) are checked when the file compiles.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Tolvane::Platform {

class GameObject;
class World;

// A compiled file: the object trees of its "objects" with their fields, ready to build.
class Blueprint;

// Compiles the "objects" array of a world or template file; none with the errors
// (one line each, naming file and field) in `errors`.
std::shared_ptr<const Blueprint> compileWorldFile(const std::string& path, std::vector<std::string>& errors);
// Objects a blueprint builds.
std::size_t objectCount(const Blueprint& blueprint);

// Builds the objects of a blueprint, step by step. The objects are kept out of every
// world's callbacks until activated.
class ObjectBuilder {
public:
    ObjectBuilder(std::shared_ptr<const Blueprint> blueprint, World* world);
    ~ObjectBuilder();
    ObjectBuilder(const ObjectBuilder&) = delete;
    ObjectBuilder& operator=(const ObjectBuilder&) = delete;

    // Builds up to `budget` objects; true once everything is built (or failed).
    bool step(std::size_t budget);
    // Builds what is left and sets object references; false when there are errors.
    bool finish();
    bool failed() const { return !errors_.empty(); }
    const std::vector<std::string>& errors() const { return errors_; }
    std::string errorText() const;
    std::size_t builtCount() const { return built_; }

    // The built roots; the caller owns them after take().
    std::vector<GameObject*> take();
    // Lets built objects receive callbacks (call before activating them).
    static void makeReady(GameObject* o);

    class Compiler; // turns JSON into blueprints (Loader.cpp)

private:
    struct Work {
        int node;
        GameObject* parent;
    };
    struct PendingObjectRef;
    void buildOne(const Work& w);

    std::shared_ptr<const Blueprint> blueprint_;
    World* world_;
    std::vector<Work> work_;
    std::vector<GameObject*> objects_; // by node
    std::vector<GameObject*> roots_;
    std::vector<std::string> errors_;
    std::vector<PendingObjectRef> refs_;
    std::size_t built_ = 0;
    bool taken_ = false;
};

} // namespace Tolvane::Platform
