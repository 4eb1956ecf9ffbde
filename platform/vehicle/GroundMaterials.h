#pragma once
// Ground materials: how a surface changes tyre grip and rolling drag, and the tyre
// smoke it raises. A wheel finds the material of what it stands on by the name of
// the collider's PhysicMaterial; unknown names and unnamed surfaces use entry 0.
//
// As a data asset: {"type": "GroundMaterials", "materials": [{"physicMaterial": "Grass",
// "forwardStiffness": 0.7, ...}]}; install it with VehicleKit::setGroundMaterials.

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/DataAsset.h"

namespace Tolvane::Platform {

class FieldVisitor;

struct GroundMaterial {
    std::string physicMaterial;      // matched against PhysicMaterial::name
    float forwardStiffness = 1.0f;   // tyre grip factors
    float sidewaysStiffness = 1.0f;
    float rollingDrag = 0.0f;        // extra rolling resistance coefficient
    Color smokeColor{0.9f, 0.9f, 0.9f, 0.6f};
    std::string particleTemplate;    // resource path of the wheel's effect (optional)
    float slipThreshold = 0.25f;     // slip above which the effect emits
    void visitFields(FieldVisitor& v);
};

class GroundMaterials : public DataAsset {
public:
    std::vector<GroundMaterial> materials;

    // Asphalt (0), Grass (1), Sand (2), Gravel (3), Ice (4).
    static const GroundMaterials& builtIn();
    // The entry for a physic material name (0 when unknown).
    int indexOf(std::string_view physicMaterialName) const;
    const GroundMaterial& at(int index) const; // entry 0 for an index out of range
    int count() const { return static_cast<int>(materials.size()); }

    void visitFields(FieldVisitor& v) override;
    void loaded() override;
};

} // namespace Tolvane::Platform
