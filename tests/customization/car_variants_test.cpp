// The player, police and robot car templates are short variants of one base car: each
// builds exactly the objects, placements, components and field values of the whole
// tree the content kit makes for that car.

#include <sstream>

#include "app/content/ContentDocuments.h"
#include "content/models/CarModels.h"
#include "customization/customization_fixture.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Template.h"

namespace Tolvane::Testing {
namespace {

// Every field of a component written out, references by what they point at.
class FieldDump final : public FieldVisitor {
public:
    // Collects the text of one visited component. Numbers use the stream's default six significant
    // digits, so two values that differ only beyond those digits read as equal.
    std::ostringstream out;
    void visit(const char* n, bool& v) override { put(n) << v; }
    void visit(const char* n, std::int32_t& v) override { put(n) << v; }
    void visit(const char* n, std::int64_t& v) override { put(n) << v; }
    void visit(const char* n, float& v) override { put(n) << v; }
    void visit(const char* n, double& v) override { put(n) << v; }
    void visit(const char* n, std::string& v) override { put(n) << v; }
    void visit(const char* n, Vector2& v) override { put(n) << v.x << "," << v.y; }
    void visit(const char* n, Vector3& v) override { put(n) << v.x << "," << v.y << "," << v.z; }
    void visit(const char* n, Quaternion& v) override { put(n) << v.x << "," << v.y << "," << v.z << "," << v.w; }
    void visit(const char* n, Color& v) override { put(n) << v.r << "," << v.g << "," << v.b << "," << v.a; }
    // The number is written and the name function is left unused, so enum values compare by value.
    void visitEnum(const char* n, std::int64_t& v, std::string_view (*)(std::int64_t)) override { put(n) << v; }
    // The two cars are separate instances, so their references can't be compared by address; the
    // description gives text that can match between them.
    void visitRef(const char* n, RefField& ref) override { put(n) << ref.describe(); }
    // Each element comes back through this same visitor, so arrays of structs or references are
    // written by the methods above, between the brackets.
    void visitArray(const char* n, ArrayField& a) override {
        put(n) << "[";
        for (std::size_t i = 0; i < a.size(); ++i) a.visitElement(i, *this);
        out << "]";
    }
    bool beginStruct(const char* n) override {
        put(n) << "{";
        return true;
    }
    void endStruct() override { out << "}"; }

private:
    std::ostringstream& put(const char* n) {
        // A null name is written as an empty one, since streaming a null char pointer is not
        // allowed.
        out << " " << (n ? n : "") << "=";
        return out;
    }
};

// Writes an object, then its components, then its children depth first, each level indented by
// four more spaces. The order of components and children is part of the text, so a mere reordering
// makes two dumps differ.
void dump(const GameObject& o, const std::string& indent, std::ostringstream& out) {
    const Vector3 p = o.localPosition(), s = o.localScale();
    const Quaternion r = o.localRotation();
    out << indent << o.name() << " tag=" << o.tag() << " layer=" << o.layer() << " active=" << o.activeSelf() << " p=" << p.x
        << "," << p.y << "," << p.z << " r=" << r.x << "," << r.y << "," << r.z << "," << r.w << " s=" << s.x << "," << s.y
        << "," << s.z << "\n";
    for (const auto& c : o.components()) {
        // A new visitor for each component keeps the fields of earlier ones out of its line.
        FieldDump fields;
        c->visitFields(fields);
        out << indent << "  [" << c->typeName() << " enabled=" << c->enabled() << fields.out.str() << "]\n";
    }
    for (GameObject* child : o.children()) dump(*child, indent + "    ", out);
}

std::string dumpOf(const GameObject* o) {
    std::ostringstream out;
    if (o) dump(*o, "", out);
    return out.str();
}

class CarVariantsTest : public CustomizationTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CarVariantsTest, BuildsTheSameCarAsItsWholeTree) {
    const std::string name = GetParam();
    const Content::CarDesign* design = Content::findCarDesign(name);
    ASSERT_NE(design, nullptr);
    const std::string file = Content::carTemplateFile(*design);
    // Looks at the text of the template file, because the built car alone can't show whether it
    // came from a variant or a full tree.
    EXPECT_NE(file.find("\"base\": \"Vehicles/Car\""), std::string::npos) << name << " is a variant of the base car";
    EXPECT_LT(file.size(), 12000u) << name << ": a short variant";

    const Template* variant = Resources::load<Template>("Vehicles/" + name);
    ASSERT_NE(variant, nullptr);
    // The content kit gives one root object; a template document expects a list under "objects",
    // so the root is wrapped in an array of one before it is parsed.
    nlohmann::ordered_json whole{{"objects", nlohmann::ordered_json::array({Content::carTemplate(*design)})}};
    auto tree = Template::fromJson(whole.dump(), "whole " + name);
    ASSERT_NE(tree, nullptr);
    GameObject* a = variant->instantiate();
    GameObject* b = tree->instantiate();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const std::string fromVariant = dumpOf(a), fromTree = dumpOf(b);
    // Guards the comparison below, which two empty or nearly empty dumps would also pass.
    EXPECT_GT(fromTree.size(), 5000u) << "the dump sees the whole car";
    EXPECT_EQ(fromVariant, fromTree);
}

// Each name must be known to the content kit as a design and exist as a template under
// "Vehicles/", or the test stops at its first assertions.
INSTANTIATE_TEST_SUITE_P(NineCars, CarVariantsTest,
                         ::testing::Values("BMW3", "BMW850", "BMWTURBO", "BMWM3E46", "I8", "X5M", "X5", "Police", "bot"));

} // namespace
} // namespace Tolvane::Testing
