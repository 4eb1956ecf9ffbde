// The generated models carry what the game's scripts look up: one table over every
// car (the seven models, the police car, the arena robot and the traffic cars) and one
// over every wheel of the catalogue; the looks match the physics they dress.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/models/ContentKit.h"
#include "content/models/WheelModels.h"
#include "content_fixture.h"
#include "platform/render/RenderComponents.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleWheelCollider.h"
#include "platform/ui/Sprite.h"

namespace Tolvane::Testing {
namespace {

// One row of the car table. The traffic flag selects the wheel hierarchy to expect, with or
// without a pivot. An empty tag means that the tag is not checked, not that the car must have
// none.
struct CarCase {
    const char* path;
    bool traffic;
    const char* tag;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CarCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const CarCase& c, std::ostream* os) { *os << c.path; }

const CarCase kCars[] = {
    {"Vehicles/BMW3", false, ""},           {"Vehicles/BMW850", false, ""},  {"Vehicles/BMWTURBO", false, ""},
    {"Vehicles/BMWM3E46", false, ""},       {"Vehicles/I8", false, ""},      {"Vehicles/X5M", false, ""},
    {"Vehicles/X5", false, ""},             {"Vehicles/Police", false, "Police"}, {"Vehicles/bot", false, ""},
    {"Vehicles/Traffic/Hatch", true, ""},   {"Vehicles/Traffic/Taxi", true, ""}, {"Vehicles/Traffic/Van", true, ""},
    {"Vehicles/Traffic/Pickup", true, ""},
};

// Turns a template path into the name its design is found under. Only the first folder is cut off,
// so "Vehicles/Traffic/Hatch" gives "Traffic/Hatch", not "Hatch". The path must begin with
// "Vehicles/", as the prefix is removed by length and not compared.
std::string designName(const std::string& path) { return path.substr(std::string("Vehicles/").size()); }

// The same suffix ends the names of the wheel mount, the visible wheel, the rim, the brake and the
// suspension rig, so one loop can check a whole corner of the car. Both left wheels come before
// both right ones.
const char* kWheelSuffixes[4] = {"Front_Left", "Back_Left", "Front_Right", "Back_Right"};

// A renderer whose mesh is a real one (not the stand-in for a missing file).
MeshRenderer* drawn(GameObject* o, const std::string& what) {
    // Failures are recorded with ADD_FAILURE because the ASSERT macros need a function that
    // returns void. The test therefore carries on after a null result, and a caller that uses the
    // renderer must check it first.
    if (!o) {
        ADD_FAILURE() << what << " is missing";
        return nullptr;
    }
    auto* r = o->getComponent<MeshRenderer>();
    if (!r) {
        ADD_FAILURE() << what << " has no renderer";
        return nullptr;
    }
    EXPECT_FALSE(MeshLibrary::isPlaceholder(r->meshData())) << what << ": mesh " << r->mesh;
    EXPECT_GT(r->meshData()->triangleCount(), 0u) << what;
    return r;
}

// The fixture base gives each car a fresh engine and world, and the parameter interface supplies
// its row of kCars.
class CarModelsTest : public ContentTest, public ::testing::WithParamInterface<CarCase> {};

// The car is spawned once and no frame is run, so every part is checked as the template places it,
// before physics or scripts can move anything. Parts are found by path, which means that renaming
// or reparenting one fails here. ASSERT guards whatever later lines dereference; EXPECT lets the
// remaining parts be reported in the same run.
TEST_P(CarModelsTest, CarryTheNamedPartsTheGameLooksUp) {
    const CarCase& c = GetParam();
    GameObject* car = spawn(c.path);
    ASSERT_NE(car, nullptr);
    const int carLayer = Layers::nameToLayer("Car");
    EXPECT_EQ(car->layer(), carLayer);
    if (std::string(c.tag) == "Police") {
        EXPECT_EQ(car->tag(), "Police");
    }
    auto* cc = car->getComponent<CarController>();
    ASSERT_NE(cc, nullptr);
    const CarScripts scripts = carScriptsOf(car);
    EXPECT_TRUE(scripts.vehicleScript);
    EXPECT_TRUE(scripts.arenaPlayerScript);
    ASSERT_NE(scripts.particlePos, nullptr) << "smoke and fire point";
    EXPECT_EQ(scripts.particlePos->name(), "ParticlePos");

    // Body paint takes an opaque colour, the glass a see-through one.
    MeshRenderer* body = drawn(car->findChild("Model/BodyPaint"), "body");
    MeshRenderer* glass = drawn(car->findChild("Model/Glass"), "glass");
    // Must come before the transparency checks, because drawn() returns null for a missing part.
    ASSERT_TRUE(body && glass);
    EXPECT_FALSE(body->transparent());
    EXPECT_TRUE(glass->transparent());
    drawn(car->findChild("Model/Trim"), "trim");
    MeshRenderer* lamps = drawn(car->findChild("Model/Headlights"), "headlights");
    ASSERT_NE(lamps, nullptr);
    EXPECT_TRUE(lamps->unlit);
    drawn(car->findChild("Model/TailLights"), "tail lights");
    GameObject* lights = car->findChild("Lights");
    ASSERT_NE(lights, nullptr);
    EXPECT_FALSE(lights->activeSelf()) << "the light object waits for the night";
    // The beam is looked up below an object that was just found to be inactive, so the lookup has
    // to reach inactive children too.
    drawn(car->findChild("Lights/Beam_Left"), "left beam");
    if (std::string(c.tag) == "Police") {
        drawn(car->findChild("Model/LightBar/Lamp_Red"), "light bar");
        drawn(car->findChild("Model/Livery"), "livery");
    }

    for (const char* z : {"Front", "Middle", "Back"}) {
        GameObject* zone = car->findChild(z);
        ASSERT_NE(zone, nullptr) << z;
        EXPECT_EQ(zone->layer(), carLayer) << z;
        // Existence is asserted first because the default BoxInfo also says trigger = false;
        // without this line a missing collider would be reported as a solid one.
        ASSERT_TRUE(boxColliderOf(zone).exists) << z;
        EXPECT_TRUE(boxColliderOf(zone).trigger) << z;
    }

    for (const char* s : kWheelSuffixes) {
        const std::string suffix = s;
        GameObject* mount = car->findChild("Wheel_" + suffix);
        ASSERT_NE(mount, nullptr) << suffix;
        auto* kit = mount->getComponent<VehicleWheelCollider>();
        ASSERT_NE(kit, nullptr) << suffix;
        // The wheel parent: its first two children are the disk and the tyre.
        const std::string modelPath = c.traffic ? "Pivot_" + suffix + "/WheelModel_" + suffix : "WheelModel_" + suffix;
        GameObject* model = car->findChild(modelPath);
        ASSERT_NE(model, nullptr) << modelPath;
        // On a traffic car the collider drives the pivot and the wheel model is carried along as
        // its child. On other cars it drives the wheel model itself. For Front_Left the two are
        // "Pivot_Front_Left" and "WheelModel_Front_Left".
        GameObject* followed = c.traffic ? model->parent() : model;
        EXPECT_EQ(kit->wheelModel.get(), followed) << suffix << ": the visible wheel follows the collider";
        if (c.traffic) {
            // Searching backwards from position 0 can only match at the very start, so a result of
            // 0 means "begins with". The same idiom is used for the disk and tyre names.
            EXPECT_EQ(followed->name().rfind("Pivot", 0), 0u) << "traffic wheels sit under a pivot";
        }
        GameObject* rim = model->findChild("Rim_" + suffix);
        ASSERT_NE(rim, nullptr) << suffix;
        // The order of the children is part of the contract: index 0 is the disk and index 1 the
        // tyre. The test stops here if there are fewer, since both are fetched by index below.
        ASSERT_GE(rim->childCount(), 2u) << suffix;
        EXPECT_EQ(rim->child(0)->name().rfind("Disk", 0), 0u) << suffix << " " << rim->child(0)->name();
        EXPECT_EQ(rim->child(1)->name().rfind("Tyre", 0), 0u) << suffix << " " << rim->child(1)->name();
        MeshRenderer* tyre = drawn(rim->child(1), suffix + " tyre");
        drawn(rim->child(0), suffix + " disk");
        // The visible tyre is as large as the collider's wheel.
        if (tyre) {
            // The mesh bounds do not include object scale, so the scales of the rim and the wheel
            // model are multiplied in. For example, a mesh reaching 0.30 under scales of 1.1 and 1
            // has a visible radius of 0.33.
            const float radius = tyre->meshData()->bounds().max().y * rim->localScale().y * model->localScale().y;
            EXPECT_NEAR(radius, Content::findCarDesign(designName(c.path))->physics.wheelRadius, 0.02f) << suffix;
        }
        // The brake parts hang below the collider's mount and not below the visible wheel, so they
        // do not inherit the motion of the wheel model.
        drawn(mount->findChild("Brake_" + suffix + "/BrakeDisc"), suffix + " brake disc");
        drawn(mount->findChild("Brake_" + suffix + "/Caliper"), suffix + " caliper");
        GameObject* rig = car->findChild("Suspension_" + suffix);
        ASSERT_NE(rig, nullptr) << suffix;
        drawn(rig->findChild("AbsorberUp"), suffix + " absorber top");
        drawn(rig->findChild("AbsorberDown"), suffix + " absorber foot");
        drawn(rig->findChild("AbsorberUp/Spring"), suffix + " spring");
    }
    // Wheels 0 and 1 on one side, 2 and 3 on the other.
    EXPECT_LT(car->findChild("Wheel_Front_Left")->localPosition().x, 0);
    // Left is negative X and right is positive X in the car's own axes; the front pair stands for
    // its side.
    EXPECT_GT(car->findChild("Wheel_Front_Right")->localPosition().x, 0);

    // The paint fits the body collider: as wide (within a hand) and about as long.
    const Bounds& b = body->meshData()->bounds();
    const Vector3 box = boxColliderOf(car->findChild("Body")).size;
    EXPECT_NEAR(b.max().x - b.min().x, box.x, 0.15f) << c.path;
    EXPECT_NEAR(b.max().z - b.min().z, box.z, 0.45f) << c.path;
    // Equal reach to both sides also means that the paint mesh is centred on X = 0, which the
    // width check alone would not show.
    EXPECT_NEAR(b.min().x, -b.max().x, 0.01f) << "symmetric";
}

// The last piece of the path becomes the test name, so "Vehicles/Traffic/Taxi" runs as "Taxi".
// GoogleTest allows no slash in a name and needs the names to be unique, so a new car must not
// share its last piece with another row.
INSTANTIATE_TEST_SUITE_P(AllCars, CarModelsTest, ::testing::ValuesIn(kCars), [](const auto& info) {
    std::string n = info.param.path;
    n = n.substr(n.rfind('/') + 1);
    return n;
});

// Every disk and tyre of the catalogue: a model whose name the customizer knows, on
// the car layer, drawn from a real mesh, with its icon.
TEST_F(ContentTest, EveryWheelOfTheCatalogueIsAModelWithItsIcon) {
    struct WheelCase {
        std::string path, prefix, icon;
    };
    std::vector<WheelCase> cases;
    // The disks have to go in first: the comparison at the end uses triangles[i] as the count of
    // disk i, which holds only while cases and triangles share this order.
    for (int i = 0; i < Content::kDiskCount; ++i)
        cases.push_back({"Wheels/Prefabs/Disk_" + std::to_string(i), "Disk", "Wheels/Sprites/Disk" + std::to_string(i)});
    for (int i = 0; i < Content::kTyreCount; ++i)
        cases.push_back({"Wheels/Prefabs/Tyre_" + std::to_string(i), "Tyre", "Wheels/Sprites/Tyre" + std::to_string(i)});
    std::vector<std::size_t> triangles;
    for (const WheelCase& w : cases) {
        GameObject* o = spawn(w.path);
        ASSERT_NE(o, nullptr) << w.path;
        EXPECT_EQ(o->name().rfind(w.prefix, 0), 0u) << w.path << " is named " << o->name();
        EXPECT_EQ(o->layer(), Layers::nameToLayer("Car")) << w.path;
        MeshRenderer* r = drawn(o, w.path);
        ASSERT_NE(r, nullptr);
        const Bounds& b = r->meshData()->bounds();
        // Axle along X, and inside the common wheel size.
        EXPECT_LE(b.max().y, Content::kTyreRadius + 0.001f) << w.path;
        // A wheel that turns about X reaches equally far in Y and Z. The next check then keeps its
        // width along X below its diameter, 2 * max.y.
        EXPECT_NEAR(b.max().y, b.max().z, 0.01f) << w.path << " is round about X";
        EXPECT_LT(b.max().x - b.min().x, 2 * b.max().y) << w.path;
        triangles.push_back(r->meshData()->triangleCount());
        EXPECT_TRUE(Resources::exists(w.icon, Sprite::kExtensions)) << w.icon;
        // Removes the wheel before the next one is spawned at the same spot.
        GameObject::destroy(o);
    }
    // Designs differ: no two disks are the same mesh size.
    for (std::size_t i = 0; i < Content::kDiskCount; ++i)
        for (std::size_t j = i + 1; j < Content::kDiskCount; ++j)
            EXPECT_FALSE(triangles[i] == triangles[j] &&
                         Content::diskDesign(int(i)).style == Content::diskDesign(int(j)).style &&
                         Content::diskDesign(int(i)).spokes == Content::diskDesign(int(j)).spokes)
                << "disks " << i << " and " << j << " look alike";
}

// The member names serve as keys and may contain the strings listed here; only displayName must be
// free of them. The search is case-sensitive and also finds a string inside a longer word.
TEST_F(ContentTest, EveryCarHasItsIconAndAnInventedName) {
    for (const std::string& member : Content::carMembers()) {
        EXPECT_TRUE(Resources::exists("Vehicles/Icons/" + member, Sprite::kExtensions)) << member;
        const Content::CarDesign* d = Content::findCarDesign(member);
        ASSERT_NE(d, nullptr) << member;
        for (const char* real : {"BMW", "Series", "X5", "i8", "M3"})
            EXPECT_EQ(d->displayName.find(real), std::string::npos) << member << ": " << d->displayName;
    }
}

// Characters and their bicycles: on the "Character" layer, with the limbs the pose
// swings and the camera point of the first-person walk.
TEST_F(ContentTest, CharactersAndBicyclesCarryTheirParts) {
    // Each name leads to two templates, the character and a bicycle with "_Bicycle" added, so a
    // new name needs both.
    const char* names[] = {"Orrin", "Mabeth", "Vadive", "Kestra", "Tobiah"};
    for (const char* n : names) {
        GameObject* person = spawn(std::string("Characters/") + n);
        ASSERT_NE(person, nullptr) << n;
        EXPECT_EQ(person->name(), n);
        EXPECT_EQ(person->layer(), Layers::nameToLayer("Character")) << n;
        EXPECT_TRUE(boxColliderOf(person).exists) << n << " can be tapped";
        EXPECT_NE(person->findChild("Camera"), nullptr) << n;
        // The paths fix the hierarchy as well as the names: head and arms hang from the torso and
        // move with it, while the legs hang from the model directly.
        for (const char* part : {"Model/Leg_Left", "Model/Leg_Right", "Model/Torso", "Model/Torso/Head",
                                 "Model/Torso/Arm_Left", "Model/Torso/Arm_Right"})
            drawn(person->findChild(part), std::string(n) + " " + part);
        GameObject* bike = spawn(std::string("BicycleFirstView/") + n + "_Bicycle");
        ASSERT_NE(bike, nullptr) << n;
        for (const char* part : {"Frame", "FrontWheel", "RearWheel", "Handlebar"})
            drawn(bike->findChild(part), std::string(n) + " bicycle " + part);
    }
}

} // namespace
} // namespace Tolvane::Testing

namespace Tolvane::Testing {
namespace {

// Each of the seven models has its own proportions: no two share length, height and
// width (the glass included, which tells a fastback from a saloon).
TEST_F(ContentTest, TheSevenModelsHaveTheirOwnProportions) {
    // The body is kept as a size, the glass as its two corners. Glass of equal size that sits
    // further back therefore still counts as a different shape.
    struct Shape {
        std::string name;
        Vector3 body, glassMin, glassMax;
    };
    std::vector<Shape> shapes;
    for (const std::string& member : Content::carMembers()) {
        GameObject* car = spawn("Vehicles/" + member);
        ASSERT_NE(car, nullptr) << member;
        const Bounds& b = drawn(car->findChild("Model/BodyPaint"), member)->meshData()->bounds();
        const Bounds& g = drawn(car->findChild("Model/Glass"), member)->meshData()->bounds();
        shapes.push_back({member, b.max() - b.min(), g.min(), g.max()});
    }
    // The distance is the largest difference on any one axis, so a clear change in length alone is
    // enough and small ones do not add up.
    auto apart = [](Vector3 a, Vector3 b) {
        return std::max({std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z)});
    };
    for (std::size_t i = 0; i < shapes.size(); ++i)
        for (std::size_t j = i + 1; j < shapes.size(); ++j) {
            // Takes the largest of the three distances, so one differing measure separates a pair.
            // Two equal bodies whose glass ends 0.05 apart give 0.05 and pass the 0.03 limit.
            const float d = std::max({apart(shapes[i].body, shapes[j].body), apart(shapes[i].glassMin, shapes[j].glassMin),
                                      apart(shapes[i].glassMax, shapes[j].glassMax)});
            EXPECT_GT(d, 0.03f) << shapes[i].name << " and " << shapes[j].name << " share one silhouette";
        }
}

} // namespace
} // namespace Tolvane::Testing
