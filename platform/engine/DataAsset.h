#pragma once
// Data assets: typed records loaded from JSON files by resource path:
//   {"type": "CarData", "price": 30000, "colors": [...]}
// The type names a class registered with TOLVANE_DATA_ASSET; the other keys are its fields.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Resources.h"

namespace Tolvane::Platform {

class FieldVisitor;

class DataAsset : public Asset {
public:
    using AssetFamily = DataAsset;
    static inline const std::vector<std::string> kExtensions{".json"};
    static std::unique_ptr<DataAsset> loadAsset(const ResourceFile& file);

    virtual void visitFields(FieldVisitor&) {}
    // Called once after the fields were read.
    virtual void loaded() {}
    const std::string& typeName() const { return typeName_; }

private:
    std::string typeName_;
};

} // namespace Tolvane::Platform
