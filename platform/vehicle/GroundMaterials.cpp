/*
 * Supplies the table of surface properties, looked up by name with indexOf() and then by index
 * with at(). Both fall back to entry 0 instead of failing, and an empty table falls back to the
 * built-in one, so at() has an entry to return for any index.
 */
#include "platform/vehicle/GroundMaterials.h"

#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"

namespace Tolvane::Platform {

void GroundMaterial::visitFields(FieldVisitor& v) {
    v.field("physicMaterial", physicMaterial);
    v.field("forwardStiffness", forwardStiffness);
    v.field("sidewaysStiffness", sidewaysStiffness);
    v.field("rollingDrag", rollingDrag);
    v.field("smokeColor", smokeColor);
    v.field("particleTemplate", particleTemplate);
    v.field("slipThreshold", slipThreshold);
}

const GroundMaterials& GroundMaterials::builtIn() {
    // Built once, on the first call, and never freed, so references to it stay valid until the
    // process ends.
    static const GroundMaterials* table = [] {
        auto* p = new GroundMaterials(); // lives for the process
        GroundMaterials& t = *p;
        auto add = [&](const char* name, float fwd, float side, float drag, Color smoke, float threshold) {
            GroundMaterial m;
            m.physicMaterial = name;
            m.forwardStiffness = fwd;
            m.sidewaysStiffness = side;
            m.rollingDrag = drag;
            m.smokeColor = smoke;
            m.slipThreshold = threshold;
            t.materials.push_back(m);
        };
        // The order sets the indexes. The first entry must remain the ordinary surface, because
        // unknown names and bad indexes resolve to it.
        add("Asphalt", 1.0f, 1.0f, 0.0f, {0.9f, 0.9f, 0.9f, 0.6f}, 0.25f);
        add("Grass", 0.7f, 0.6f, 0.05f, {0.35f, 0.5f, 0.2f, 0.5f}, 0.1f);
        add("Sand", 0.6f, 0.55f, 0.12f, {0.8f, 0.7f, 0.5f, 0.6f}, 0.05f);
        add("Gravel", 0.75f, 0.7f, 0.04f, {0.6f, 0.55f, 0.5f, 0.5f}, 0.1f);
        add("Ice", 0.2f, 0.15f, 0.0f, {0.9f, 0.95f, 1.0f, 0.3f}, 0.3f);
        return p;
    }();
    return *table;
}

// The match is exact and case-sensitive, so "grass" does not find "Grass" and gives 0. Of
// duplicate names the first wins.
int GroundMaterials::indexOf(std::string_view name) const {
    if (name.empty()) return 0;
    for (std::size_t i = 0; i < materials.size(); ++i)
        if (materials[i].physicMaterial == name) return static_cast<int>(i);
    return 0;
}

const GroundMaterial& GroundMaterials::at(int index) const {
    // Checked first because front() on an empty vector is undefined. With five entries, at(-1) and
    // at(7) both return entry 0. The reference points into the vector and is invalid once
    // materials is resized.
    if (materials.empty()) return builtIn().materials.front();
    if (index < 0 || index >= count()) return materials.front();
    return materials[static_cast<std::size_t>(index)];
}

void GroundMaterials::visitFields(FieldVisitor& v) { v.field("materials", materials); }

void GroundMaterials::loaded() {
    if (materials.empty()) {
        Log::warning("GroundMaterials \"" + resourcePath() + "\" has no materials; the built-in table is used instead");
        // This is a copy, so later edits to this asset leave the built-in table unchanged.
        materials = builtIn().materials;
    }
}

} // namespace Tolvane::Platform

TOLVANE_DATA_ASSET(Tolvane::Platform::GroundMaterials, "GroundMaterials")
