/*
 * Turns the design tables into the game's assets as text: meshes as .obj and object templates as
 * JSON. generate() walks the tables and returns paths with their contents; it writes nothing to
 * disk itself. For a car, carTemplate builds the whole object tree, and carTemplateFile compares
 * it with baseCarTemplate and keeps just the overrides where diffObject can express them. Objects
 * refer to one another by path and to meshes by name, so names built in different functions have
 * to agree. updateCarData and updateColorStore stand apart: they edit existing JSON text to match
 * a design.
 */
#include "content/models/ContentKit.h"

#include <algorithm>
#include <cmath>

#include "content/models/GarageItems.h"
#include "content/models/PeopleModels.h"
#include "content/models/WheelModels.h"
#include "platform/base/Log.h"

namespace Tolvane::Content {

using json = nlohmann::ordered_json;
using Platform::Color;

namespace {

// Rounded in double, so that 0.1f is written as 0.1 and not with the tail of its float value. It
// also lets diffObject compare numbers with a plain ==, as equal sizes give equal text.
json vec(Vector3 v) {
    auto r = [](float f) { return std::round(static_cast<double>(f) * 1e4) / 1e4; };
    return json::array({r(v.x), r(v.y), r(v.z)});
}
double num(float f) { return std::round(static_cast<double>(f) * 1e4) / 1e4; }
// One decimal more than positions get.
json quat(Platform::Quaternion q) {
    auto r = [](float f) { return std::round(static_cast<double>(f) * 1e5) / 1e5; };
    return json::array({r(q.x), r(q.y), r(q.z), r(q.w)});
}
json colour(Color c) {
    auto r = [](float f) { return std::round(static_cast<double>(f) * 1e3) / 1e3; };
    return json::array({r(c.r), r(c.g), r(c.b), r(c.a)});
}

// The two flags are written only when they differ from the usual case, so a plain renderer stays
// short.
json renderer(const std::string& mesh, Color c, bool unlit = false, bool shadows = true) {
    json r{{"type", "MeshRenderer"}, {"mesh", mesh}, {"color", colour(c)}};
    if (unlit) r["unlit"] = true;
    if (!shadows) r["castShadows"] = false;
    return r;
}

// Leaves out empty lists. A node made without children therefore has no "children" key at all,
// which diffObject reads as an empty list.
json node(const std::string& name, Vector3 position, json components = json::array(), json children = json::array()) {
    json n{{"name", name}, {"layer", "Car"}, {"position", vec(position)}};
    if (!components.empty()) n["components"] = std::move(components);
    if (!children.empty()) n["children"] = std::move(children);
    return n;
}

json boxCollider(Vector3 size, bool trigger = false) {
    json c{{"type", "BoxCollider"}};
    if (trigger) c["isTrigger"] = true;
    c["size"] = vec(size);
    return c;
}

std::string meshPath(const std::string& folder, const std::string& name) { return "Meshes/" + folder + "/" + name; }
// "Traffic/Hatch" becomes "Traffic_Hatch", which keeps the meshes of all cars in one folder.
std::string fileOf(const std::string& name) {
    std::string s = name;
    for (char& c : s)
        if (c == '/') c = '_';
    return s;
}

const Color kDiskColour{0.78f, 0.79f, 0.81f, 1};
const Color kTyreColour{0.12f, 0.12f, 0.13f, 1};
const Color kBrakeColour{0.42f, 0.42f, 0.44f, 1};
const Color kCaliperColour{0.75f, 0.12f, 0.1f, 1};
const Color kHeadlightColour{1.0f, 0.97f, 0.85f, 1};
const Color kTaillightColour{0.85f, 0.06f, 0.05f, 1};
const Color kBeamColour{1.0f, 0.95f, 0.75f, 0.16f};

// One corner of the car. The signs multiply straight into positions: side * wheelX and axle *
// wheelZ give the mount.
struct WheelPlace {
    const char* suffix;
    int side;  // -1 left, 1 right
    int axle;  // 1 front, -1 back
};
// In the order the wheel customizer takes them: the left side first, then the right.
const WheelPlace kWheels[4] = {{"Front_Left", -1, 1}, {"Back_Left", -1, -1}, {"Front_Right", 1, 1}, {"Back_Right", 1, -1}};

// A flat funnel from a lamp 0.24 wide to a patch 4.4 wide, 14 m ahead and a little lower. Its
// origin is the lamp, so it can be placed right at a headlight.
LowPolyMesh beamMesh() {
    LowPolyMesh m;
    const std::vector<Vector3> lamp{{-0.12f, 0.05f, 0}, {0.12f, 0.05f, 0}, {0.12f, -0.05f, 0}, {-0.12f, -0.05f, 0}};
    const std::vector<Vector3> road{{-2.2f, -0.35f, 14}, {2.2f, -0.35f, 14}, {2.2f, -0.75f, 14}, {-2.2f, -0.75f, 14}};
    m.loftRing(lamp, road, {0, 0, 0}, false);
    return m;
}

// Takes a wheel's suffix such as "Front_Left"; the path has to match the collider node's name in
// carTemplate.
json absorberFollower(const std::string& wheel) {
    return json{{"type", "AbsorberPositioning"}, {"wheelCollider", "Car/Wheel_" + wheel}};
}

} // namespace

const std::vector<std::string>& carMembers() {
    static const std::vector<std::string> m{"BMW3", "BMW850", "BMWTURBO", "BMWM3E46", "I8", "X5M", "X5"};
    return m;
}

std::string diskTemplatePath(int index) { return "Wheels/Prefabs/Disk_" + std::to_string(index); }
std::string tyreTemplatePath(int index) { return "Wheels/Prefabs/Tyre_" + std::to_string(index); }

// The wheel's size as a whole percentage, where 100 stands for a collider radius of twice
// kTyreRadius. The rounding loses a little of the size, which carTemplate makes up for with
// sizeScale.
float wheelPercentFor(float colliderRadius) { return std::round(100.0f * colliderRadius / (2.0f * kTyreRadius)); }

namespace {
bool isCarMember(const std::string& name) {
    const auto& m = carMembers();
    return std::find(m.begin(), m.end(), name) != m.end();
}
} // namespace

// Builds the full tree under one root named "Car". The components come first, then the colliders
// and markers, the wheels with their suspension, the model, the lights and, for the player's cars,
// the customizers. Cars that are not traffic share the same names in the same order, which is what
// lets carTemplateFile store them as variants.
json carTemplate(const CarDesign& d) {
    const CarPhysics& p = d.physics;
    const std::string file = fileOf(d.name);
    json components = json::array();
    components.push_back({{"type", "Rigidbody"}, {"mass", num(p.mass)}, {"centerOfMass", vec({0, 0.25f, 0})}});
    components.push_back({{"type", "CarController"},
                          {"maxspeed", num(p.maxspeed)},
                          {"_wheelTypeChoise", p.drive},
                          {"engineTorque", num(p.engineTorque)},
                          {"brakeTorque", num(p.brakeTorque)},
                          {"totalGears", p.totalGears},
                          {"biasedWheelTorque", num(p.biasedWheelTorque)},
                          {"frontLeftWheel", "Car/Wheel_Front_Left"},
                          {"frontRightWheel", "Car/Wheel_Front_Right"},
                          {"rearLeftWheel", "Car/Wheel_Back_Left"},
                          {"rearRightWheel", "Car/Wheel_Back_Right"}});
    components.push_back(
        {{"type", "VehicleScript"}, {"bottom", "Car/Bottom"}, {"walk", "Car/Walk"}, {"additionalCollider", "Car/AdditionalCollider"}});
    components.push_back({{"type", "ArenaPlayerScript"}, {"particlePos", "Car/ParticlePos"}});
    // Starts disabled. It follows the four shared components, so diffObject sees it as an addition
    // at the end and not as a change of type in the middle.
    if (d.name == "Police" || d.name == "bot")
        components.push_back({{"type", "AICarController"}, {"aiType", "ChaseTarget"}, {"targetTag", "Player"}, {"enabled", false}});

    json children = json::array();
    children.push_back(node("Body", {0, p.bodyY, 0}, json::array({boxCollider(p.bodySize)})));
    children.push_back(node("AdditionalCollider", {0, 1.3f, -0.3f}, json::array({boxCollider({1.6f, 0.4f, 2.0f})})));
    const Vector3 zone{1.9f, 0.9f, p.zoneLength};
    // The three trigger boxes are as long as their spacing, so they meet end to end without a gap
    // or an overlap.
    children.push_back(node("Front", {0, 0.75f, p.zoneLength}, json::array({boxCollider(zone, true)})));
    children.push_back(node("Middle", {0, 0.75f, 0}, json::array({boxCollider(zone, true)})));
    children.push_back(node("Back", {0, 0.75f, -p.zoneLength}, json::array({boxCollider(zone, true)})));
    auto plain = [](const char* name, Vector3 at) { return json{{"name", name}, {"position", vec(at)}}; };
    children.push_back(plain("Bottom", {0, 0, 0}));
    children.push_back(plain("Walk", {-1.6f, 0, 0.5f}));
    children.push_back(plain("ParticlePos", {0, 1.0f, p.particleZ}));

    // Wheel sizes: the catalogue wheel scaled up to the collider's radius.
    const float compression = std::clamp(p.mass * 9.81f / 4.0f / p.spring, 0.0f, p.suspensionDistance);
    const float hang = p.suspensionDistance - compression;
    const float modelScale = wheelPercentFor(p.wheelRadius) / 100.0f; // the wheel parent's scale
    // Together with modelScale this brings the tyre to the collider's radius exactly: kTyreRadius
    // * modelScale * sizeScale = wheelRadius, whatever the rounding to whole percents did. Since
    // modelScale is about half the true ratio, sizeScale comes out near 2.
    const float sizeScale = p.wheelRadius / (kTyreRadius * modelScale);
    const float o = 1.0f / 18.0f; // the customizer's offset for a width factor of 1

    // The wheels: colliders (as before) with their brakes; the visible wheels follow them.
    std::vector<json> wheelModels, suspensions;
    // One pass per corner makes the collider with its brake, the visible wheel and the suspension
    // rig. The last two are gathered in lists and appended after the lights.
    for (const WheelPlace& w : kWheels) {
        const std::string s = w.suffix;
        const Vector3 mount{w.side * p.wheelX, p.wheelY, w.axle * p.wheelZ};
        const Vector3 centre = mount - Vector3{0, hang, 0};
        // One wheel mesh serves both sides: half a turn about the upright axis faces it outwards
        // on the right.
        const float yaw = w.side > 0 ? 180.0f : 0.0f;
        // The wheel reaches inwards from its mount by the tyre's width (the customizer's
        // offset); the brake sits inside it, the absorber just beyond it.
        const float wheelWidth = kTyreWidth * modelScale * sizeScale;
        // A child of the collider, which sits at the mount; hence -hang to bring the brake down to
        // the wheel's centre at rest. The x offset points towards the middle of the car on either
        // side.
        json brake = node("Brake_" + s, {-w.side * 0.6f * wheelWidth, -hang, 0}, json::array(),
                          json::array({node("BrakeDisc", {0, 0, 0}, json::array({renderer(meshPath("Wheels", "BrakeDisc"), kBrakeColour)})),
                                       node("Caliper", {0, 0, 0}, json::array({renderer(meshPath("Wheels", "Caliper"), kCaliperColour)}))}));
        brake["rotation"] = vec({0, yaw, 0});
        // The brake rides the wheel's travel without turning with it.
        brake["components"] = json::array({absorberFollower(s)});
        brake["scale"] = vec(Vector3{1, 1, 1} * (0.75f * sizeScale));
        // The collider drives the object named here, and that name must be the one the visible
        // wheel gets below: the pivot for traffic, the wheel model itself for other cars.
        const std::string modelName = d.traffic ? "Pivot_" + s : "WheelModel_" + s;
        json collider = node("Wheel_" + s, mount,
                             json::array({{{"type", "VehicleWheelCollider"}, {"camber", 0}, {"wheelModel", "Car/" + modelName}},
                                          {{"type", "WheelCollider"},
                                           {"radius", num(p.wheelRadius)},
                                           {"suspensionDistance", num(p.suspensionDistance)},
                                           {"spring", num(p.spring)},
                                           {"damper", num(p.damper)}}}),
                             json::array({brake}));
        children.push_back(collider);

        // Visible wheel: WheelModel (size) / Rim (tyre type scale) / the disk and the tyre.
        json disk{{"name", "Disk_" + std::to_string(d.defaultDisk)}, {"template", diskTemplatePath(d.defaultDisk)}};
        json tyre{{"name", "Tyre_" + std::to_string(d.defaultTyre)}, {"template", tyreTemplatePath(d.defaultTyre)}};
        // Both parts shift towards the middle of the car, by 1/18 in the rim's own scale. A left
        // wheel has a negative x, so its offset is positive.
        for (json* part : {&disk, &tyre}) {
            (*part)["position"] = vec({w.side < 0 ? o : -o, 0, 0});
            (*part)["rotation"] = vec({0, yaw, 0});
        }
        json rim = node("Rim_" + s, {0, 0, 0}, json::array(), json::array({disk, tyre}));
        rim["scale"] = vec(Vector3{1, 1, 1} * modelScale);
        // With a pivot the wheel sits at the pivot's origin and the pivot takes the place in the
        // car; without one the wheel takes that place itself. Using the centre in both would count
        // it twice.
        json model = node("WheelModel_" + s, d.traffic ? Vector3{0, 0, 0} : centre, json::array(), json::array({rim}));
        model["scale"] = vec(Vector3{1, 1, 1} * sizeScale);
        if (d.traffic) {
            json pivot = node("Pivot_" + s, centre, json::array(), json::array({model}));
            wheelModels.push_back(pivot);
        } else {
            wheelModels.push_back(model);
        }

        // The shock absorber: its top on the body above the wheel, its foot at the hub.
        const float inset = wheelWidth + 0.08f;
        // On the BMW3's front axle 0.36 above the centre would be 0.947, but the belt is at 1.025
        // and allows 0.945, so the absorber stops there and does not poke through the wing.
        const float topY = std::min(centre.y + 0.36f, beltY(d, w.axle * p.wheelZ) - 0.08f); // under the wing
        const Vector3 top{w.side * (p.wheelX - inset), topY, w.axle * p.wheelZ};
        const Vector3 foot{w.side * (p.wheelX - inset + 0.04f), centre.y + 0.02f, w.axle * p.wheelZ};
        // The spring is stretched along z to this length less 0.1. As it starts 5 cm below the
        // top, it leaves 5 cm free at the foot as well.
        const float d2 = Vector3::distance(top, foot);
        json spring = node("Spring", {0, 0, 0.05f}, json::array({renderer(meshPath("Wheels", "Spring"), {0.9f, 0.75f, 0.1f, 1})}));
        spring["scale"] = vec({1, 1, (d2 - 0.1f) / kSpringLength});
        json up = node("AbsorberUp", top, json::array({renderer(meshPath("Wheels", "AbsorberUp"), {0.2f, 0.2f, 0.22f, 1})}),
                       json::array({spring}));
        // The two ends face each other, with the car's forward as their up.
        up["rotation"] = quat(Platform::Quaternion::lookRotation(foot - top, {0, 0, 1}));
        json down = node("AbsorberDown", foot,
                         json::array({renderer(meshPath("Wheels", "AbsorberDown"), {0.6f, 0.6f, 0.62f, 1}), absorberFollower(s)}));
        down["rotation"] = quat(Platform::Quaternion::lookRotation(top - foot, {0, 0, 1}));
        // These paths repeat the names of the nodes made just above and below; renaming a node
        // means changing its path here too.
        const std::string rig = "Car/Suspension_" + s;
        json aim{{"type", "SuspensionScript"},
                 {"AbsorberUp", rig + "/AbsorberUp"},
                 {"AbsorberDown", rig + "/AbsorberDown"},
                 {"Spring", rig + "/AbsorberUp/Spring"}};
        suspensions.push_back(node("Suspension_" + s, {0, 0, 0}, json::array({aim}), json::array({up, down})));
    }

    // The body: paint, glass, trim and lamps, one renderer each; the lit beams apart.
    json model = node("Model", {0, 0, 0}, json::array(), json::array());
    // The node was made without children, so this first push_back creates the list: indexing adds
    // a null, and pushing turns that into an array.
    model["children"].push_back(node("BodyPaint", {0, 0, 0}, json::array({renderer(meshPath("Cars", file + "_Body"), d.bodyColor)})));
    // Casts no shadow, unlike the paint; the lamps are unlit so that they look bright at night.
    model["children"].push_back(node("Glass", {0, 0, 0}, json::array({renderer(meshPath("Cars", file + "_Glass"), d.glassColor, false, false)})));
    model["children"].push_back(node("Trim", {0, 0, 0}, json::array({renderer(meshPath("Cars", file + "_Trim"), d.trimColor)})));
    model["children"].push_back(node("Headlights", {0, 0, 0}, json::array({renderer(meshPath("Cars", file + "_Headlights"), kHeadlightColour, true)})));
    model["children"].push_back(node("TailLights", {0, 0, 0}, json::array({renderer(meshPath("Cars", file + "_TailLights"), kTaillightColour, true)})));
    // These three flags are also the ones that put boxes into the extra mesh, and generate()
    // writes that mesh only when it has some. A new flag of this kind belongs in both places. The
    // node comes after the shared ones, so a variant can simply add it.
    if (d.lightBar || d.livery || d.armour) {
        const Color extra = d.armour ? Color{0.18f, 0.19f, 0.21f, 1} : Color{0.95f, 0.96f, 0.97f, 1};
        model["children"].push_back(node("Livery", {0, 0, 0}, json::array({renderer(meshPath("Cars", file + "_Extra"), extra)})));
    }
    if (d.lightBar) {
        // The same z as the base in CarBuilder::addTrim, with the lenses resting on its top. They
        // use the built-in "Box" mesh with a size, so no mesh has to be generated.
        const float y = d.physics.groundY() + d.roofH + 0.1f, z = (d.roofFrontZ + d.roofRearZ) * 0.5f;
        auto lens = [&](const char* name, float x, Color c) {
            return node(name, {x, y, z}, json::array({{{"type", "MeshRenderer"}, {"mesh", "Box"}, {"color", colour(c)}, {"unlit", true},
                                                      {"size", vec({0.42f, 0.08f, 0.2f})}}}));
        };
        model["children"].push_back(node("LightBar", {0, 0, 0}, json::array(),
                                         json::array({lens("Lamp_Red", -0.24f, {0.95f, 0.08f, 0.08f, 1}),
                                                      lens("Lamp_Blue", 0.24f, {0.1f, 0.3f, 1.0f, 1})})));
    }
    children.push_back(model);

    // The light object: the headlamp beams, switched on by the game at night.
    const float lampY = d.physics.groundY() + d.noseH - 0.09f;
    json beams = json::array();
    for (int side : {-1, 1}) {
        // The lamp itself: a spot light tipped a little down, lighting the road ahead
        // at the quality levels that draw local lights.
        json lamp = node("Lamp", {0, 0, 0},
                         json::array({json{{"type", "Light"}, {"lightType", "Spot"}, {"color", {1.0, 0.95, 0.8}},
                                           {"intensity", 4}, {"range", 40}, {"spotAngle", 60}, {"shadows", false}}}));
        lamp["rotation"] = vec({10, 0, 0});
        json b = node(side < 0 ? "Beam_Left" : "Beam_Right", {side * d.width * 0.5f * d.endTaper * 0.68f, lampY, d.noseZ},
                      json::array({renderer(meshPath("Cars", "Beam"), kBeamColour, true, false)}), json::array({lamp}));
        beams.push_back(b);
    }
    json lights = node("Lights", {0, 0, 0}, json::array(), beams);
    lights["active"] = false;
    children.push_back(lights);
    // Wheels and suspensions go in last, after the parts that do not depend on a corner. The lists
    // are moved from and must not be used after this.
    for (json& m : wheelModels) children.push_back(std::move(m));
    for (json& s : suspensions) children.push_back(std::move(s));

    if (isCarMember(d.name)) {
        // The customizers dress the player's cars from their stored values.
        json parents = json::array(), brakes = json::array(), calipers = json::array(), colliders = json::array();
        // The four lists run in step: entry i of each belongs to the same wheel, in the order of
        // kWheels.
        for (const WheelPlace& w : kWheels) {
            const std::string s = w.suffix;
            parents.push_back("Car/WheelModel_" + s + "/Rim_" + s);
            brakes.push_back("Car/Wheel_" + s + "/Brake_" + s);
            calipers.push_back("Car/Wheel_" + s + "/Brake_" + s + "/Caliper");
            colliders.push_back("Car/Wheel_" + s);
        }
        components.push_back({{"type", "VehicleWheelsCustomizer"},
                              {"carName", d.name},
                              {"wheelParents", parents},
                              {"wheelBrakes", brakes},
                              {"wheelCaliper", calipers},
                              {"wheelColliders", colliders}});
        components.push_back({{"type", "VehicleCustomizer"},
                              {"bodyColorRenderers", json::array({"Car/Model/BodyPaint"})},
                              {"windowGlassRenderer", "Car/Model/Glass"}});
    }

    // The paths above start with "Car/", so the root keeps this name for every car, whatever the
    // design is called.
    json root{{"name", "Car"}};
    if (d.name == "Police") root["tag"] = "Police";
    root["layer"] = "Car";
    root["components"] = components;
    root["children"] = children;
    return root;
}

namespace {

// Height scales the whole model, while build widens only the torso and what hangs from it. The
// legs are not its children, so they keep their thickness and just stand further apart.
json characterTemplate(const CharacterDesign& c) {
    const float h = checkedParameter(c.name, "height", c.height, 0.85f, 1.15f);
    const float b = checkedParameter(c.name, "build", c.build, 0.8f, 1.25f);
    // The range matches the three hair meshes that generate() writes; a fourth style needs both
    // changed.
    const int hair = checkedParameter(c.name, "hairStyle", c.hairStyle, 0, 2);
    auto part = [](const std::string& name, Vector3 at, const std::string& mesh, Color col, json kids = json::array()) {
        json n{{"name", name}, {"layer", "Character"}, {"position", vec(at)},
               {"components", json::array({renderer(meshPath("Characters", mesh), col)})}};
        if (!kids.empty()) n["children"] = std::move(kids);
        return n;
    };
    const float hip = kLegLength;
    const Color eyes{0.08f, 0.08f, 0.1f, 1};
    json head = part("Head", {0, kTorsoLength + 0.02f, 0}, "Head", c.skin,
                     json::array({part("Hair", {0, 0, 0}, "Hair_" + std::to_string(hair), c.hair),
                                  part("Eyes", {0, 0, 0}, "Eyes", eyes)}));
    json armL = part("Arm_Left", {-0.25f * b, kTorsoLength - 0.04f, 0}, "Arm", c.shirt,
                     json::array({part("Hand_Left", {0, -kArmLength, 0}, "Hand", c.skin)}));
    json armR = part("Arm_Right", {0.25f * b, kTorsoLength - 0.04f, 0}, "Arm", c.shirt,
                     json::array({part("Hand_Right", {0, -kArmLength, 0}, "Hand", c.skin)}));
    json torso = part("Torso", {0, hip, 0}, "Torso", c.shirt, json::array({head, armL, armR}));
    torso["scale"] = vec({b, 1, 1});
    json legL = part("Leg_Left", {-0.1f * b, hip, 0}, "Leg", c.trousers);
    json legR = part("Leg_Right", {0.1f * b, hip, 0}, "Leg", c.trousers);
    // The object's origin is the middle of the walker's capsule: the body stands on
    // the ground half its height below.
    const float half = 0.9f * h;
    json model{{"name", "Model"}, {"layer", "Character"}, {"position", vec({0, -half, 0})}, {"scale", vec({h, h, h})},
               {"children", json::array({legL, legR, torso})}};
    json camera{{"name", "Camera"}, {"layer", "Character"}, {"position", vec({0, 1.62f * h - half, 0.12f})}};
    // The box is what a tap finds; a trigger, so that the walker does not stand on its own box.
    json collider{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", vec({0.6f * b, 1.8f * h, 0.4f})}};
    json mover{{"type", "CharacterController"}, {"radius", 0.3}, {"height", num(1.8f * h)}};
    json walker{{"type", "ThirdPersonCharacter"}, {"walkSpeed", 3}, {"animator", c.name}};
    json animator{{"type", "Animator"}, {"parameters", json::array({{{"name", "Speed"}, {"value", 0}},
                                                                   {{"name", "Vertical"}, {"value", 0}},
                                                                   {{"name", "Horizontal"}, {"value", 0}}})}};
    return json{{"name", c.name},
                {"layer", "Character"},
                {"components", json::array({collider, mover, walker, animator, {{"type", "CharacterPose"}}})},
                {"children", json::array({model, camera})}};
}

// The root's name carries the character's name, and the paths in BicycleController and
// BicycleCamera are built from it, so they fit this one bicycle. generate() uses the same name for
// the file.
json bicycleTemplate(const CharacterDesign& c) {
    auto part = [](const std::string& name, Vector3 at, const std::string& mesh, Color col) {
        return json{{"name", name}, {"layer", "Character"}, {"position", vec(at)},
                    {"components", json::array({renderer(meshPath("Bicycles", mesh), col)})}};
    };
    const std::string root = c.name + "_Bicycle";
    const Color dark{0.1f, 0.1f, 0.11f, 1};
    // The suspension mounts sit above the wheel models: at rest the wheels hang the
    // suspension's travel below them, where the models are.
    auto mount = [](const std::string& name, float z) {
        return json{{"name", name}, {"layer", "Character"}, {"position", vec({0, 0.44f, z})},
                    {"components", json::array({json{{"type", "WheelCollider"}, {"radius", 0.34}, {"mass", 3},
                                                     {"suspensionDistance", 0.12}, {"spring", 12000}, {"damper", 1200}}})}};
    };
    json frame = part("Frame", {0, 0, 0}, "Frame", c.bicycle);
    json body{{"name", "Body"}, {"layer", "Character"}, {"position", vec({0, 0.8f, 0})},
              {"components", json::array({boxCollider({0.3f, 0.5f, 1.0f})})}};
    json eyes{{"name", "Eyes"}, {"layer", "Character"},
              {"components", json::array({json{{"type", "Camera"}, {"depth", 1}},
                                          json{{"type", "BicycleCamera"}, {"bicycle", root}}})}};
    return json{{"name", root},
                {"layer", "Character"},
                {"components", json::array({json{{"type", "Rigidbody"}, {"mass", 90}, {"centerOfMass", vec({0, 0.6f, 0})}},
                                            json{{"type", "controlHub"}},
                                            json{{"type", "BicycleController"}, {"frontWheel", root + "/FrontMount"},
                                                 {"rearWheel", root + "/RearMount"}, {"frontWheelModel", root + "/FrontWheel"},
                                                 {"rearWheelModel", root + "/RearWheel"}, {"fork", root + "/Handlebar"}}})},
                {"children", json::array({frame, part("FrontWheel", {0, 0.34f, 0.52f}, "Wheel", dark),
                                          part("RearWheel", {0, 0.34f, -0.52f}, "Wheel", dark),
                                          part("Handlebar", {0, 0.9f, 0.4f}, "Bars", dark), body,
                                          mount("FrontMount", 0.52f), mount("RearMount", -0.52f), eyes})}};
}

// Wraps one root in the "objects" list of a template file. The fixed indentation and the closing
// newline make the same tree give the same text.
std::string document(const json& root) {
    json doc{{"objects", json::array({root})}};
    return doc.dump(1) + "\n";
}

} // namespace

namespace {

// The base every player, police and robot car is a variant of: the first car's tree
// without the customizers, which only the player cars carry.
json baseCarTemplate() {
    json base = carTemplate(carDesigns().front());
    json kept = json::array();
    for (const json& c : base["components"])
        if (c["type"] != "VehicleWheelsCustomizer" && c["type"] != "VehicleCustomizer") kept.push_back(c);
    base["components"] = kept;
    return base;
}

// The overrides that turn the object `b` into `t` (both at `path`); false when the
// difference is one a variant cannot express (then the whole template is written).
bool diffObject(const std::string& path, const json& b, const json& t, json& out) {
    // Other keys of an object go uncompared. The names pair up the children, and the "template" of
    // a disk or tyre is built from the same number as its name, so one cannot change without the
    // other.
    static const char* keys[] = {"tag", "layer", "active", "position", "rotation", "scale"};
    json objectKeys{{"path", path}};
    for (const char* k : keys) {
        if (b.contains(k) == t.contains(k) && (!t.contains(k) || b[k] == t[k])) continue;
        // An override can set a key but not take one away, so a key that only the base has ends
        // the attempt.
        if (!t.contains(k)) return false;
        objectKeys[k] = t[k];
    }
    // The path is always in there; a second entry means that something really differs.
    if (objectKeys.size() > 1) out.push_back(objectKeys);

    const json none = json::array();
    const json& bc = b.contains("components") ? b["components"] : none;
    const json& tc = t.contains("components") ? t["components"] : none;
    // Components are paired by their position in the list. The target may have more at the end,
    // which are added, but not fewer, and the types must agree place by place.
    if (tc.size() < bc.size()) return false;
    json added = json::array();
    for (std::size_t i = 0; i < tc.size(); ++i) {
        if (i >= bc.size()) {
            added.push_back(tc[i]);
            continue;
        }
        if (bc[i]["type"] != tc[i]["type"]) return false;
        // Tells apart several components of one type on an object: the second BoxCollider gets
        // index 1. Earlier places already have equal types in both lists, so the number holds for
        // the base as well.
        int index = 0;
        for (std::size_t j = 0; j < i; ++j)
            if (tc[j]["type"] == tc[i]["type"]) ++index;
        json fields{{"path", path}, {"component", tc[i]["type"]}, {"index", index}};
        for (auto it = bc[i].begin(); it != bc[i].end(); ++it)
            if (!tc[i].contains(it.key())) return false;
        for (auto it = tc[i].begin(); it != tc[i].end(); ++it)
            if (it.key() != "type" && (!bc[i].contains(it.key()) || bc[i][it.key()] != it.value())) fields[it.key()] = it.value();
        // Path, component and index are always present, so the entry is worth writing only with a
        // fourth field.
        if (fields.size() > 3) out.push_back(fields);
    }
    if (!added.empty()) out.push_back(json{{"path", path}, {"components", added}});

    const json& bk = b.contains("children") ? b["children"] : none;
    const json& tk = t.contains("children") ? t["children"] : none;
    auto find = [](const json& list, const json& name) -> const json* {
        for (const json& c : list)
            if (c["name"] == name) return &c;
        return nullptr;
    };
    // The target's children up to its first new one are kept (and changed); from there
    // on they are added, so the order is the target's (a same-named base child that
    // comes later is dropped and added again).
    std::vector<std::string> kept;
    json newChildren = json::array();
    // The X5 against the base shows it: the base rim holds Disk_3 and Tyre_0, the target Disk_0
    // and Tyre_0. Disk_0 is new, so Tyre_0 after it counts as new too; both base parts are removed
    // and both target parts added, in the target's order.
    for (const json& c : tk) {
        if (newChildren.empty() && find(bk, c["name"]))
            kept.push_back(c["name"]);
        else
            newChildren.push_back(c);
    }
    std::vector<std::string> baseOrder;
    for (const json& c : bk)
        if (std::find(kept.begin(), kept.end(), c["name"].get<std::string>()) != kept.end()) baseOrder.push_back(c["name"]);
    // Kept children stay in the base's order, so a target that wants them in another order cannot
    // be a variant. Two base children with the same name end up here as well.
    if (baseOrder != kept) return false;
    for (const json& c : bk) {
        const std::string name = c["name"];
        const std::string childPath = path.empty() ? name : path + "/" + name;
        const json* target = std::find(kept.begin(), kept.end(), name) != kept.end() ? find(tk, c["name"]) : nullptr;
        if (!target) {
            // Removals enter the list before the additions of the same parent, so a child that is
            // dropped and added again does not lose its new copy.
            out.push_back(json{{"path", childPath}, {"remove", true}});
            continue;
        }
        if (!diffObject(childPath, c, *target, out)) return false;
    }
    if (!newChildren.empty()) out.push_back(json{{"path", path}, {"children", newChildren}});
    return true;
}

} // namespace

std::string carTemplateFile(const CarDesign& d) {
    // Traffic cars hang their wheels under pivots and differ too much from the base to gain from
    // overrides.
    if (d.traffic) return document(carTemplate(d));
    const json target = carTemplate(d);
    json overrides = json::array();
    // The root's name is checked here because diffObject does not compare it. The first car equals
    // the base apart from its customizers, so its file holds just the one override that adds them.
    if (target["name"] != "Car" || !diffObject("", baseCarTemplate(), target, overrides)) return document(target);
    json variant{{"base", kBaseCarTemplate}, {"overrides", overrides}};
    return variant.dump(1) + "\n";
}

// The order of the result follows the tables, with the meshes of an item before the template that
// names them. The paths must match the ones the templates were given, as both are built from
// meshPath, fileOf and the template path helpers.
std::vector<GeneratedFile> generate() {
    std::vector<GeneratedFile> files;
    auto mesh = [&](const std::string& path, const LowPolyMesh& m) {
        files.push_back({path + ".obj", m.toObj(path + ": generated by the content kit")});
    };
    for (const CarDesign& d : carDesigns()) {
        const CarMeshes m = buildCar(d);
        const std::string base = meshPath("Cars", fileOf(d.name));
        mesh(base + "_Body", m.body);
        mesh(base + "_Glass", m.glass);
        mesh(base + "_Trim", m.trim);
        mesh(base + "_Headlights", m.headlights);
        mesh(base + "_TailLights", m.taillights);
        // An empty extra mesh is left out; carTemplate names it only for cars with a light bar, a
        // livery or armour.
        if (!m.extra.empty()) mesh(base + "_Extra", m.extra);
        files.push_back({"Vehicles/" + d.name + ".json", carTemplateFile(d)});
    }
    files.push_back({std::string(kBaseCarTemplate) + ".json", document(baseCarTemplate())});
    mesh(meshPath("Cars", "Beam"), beamMesh());
    // A design's default disk and tyre numbers have to stay below these counts, since carTemplate
    // refers to the files written here.
    for (int i = 0; i < kDiskCount; ++i) {
        const std::string name = "Disk_" + std::to_string(i);
        mesh(meshPath("Wheels", name), buildDisk(diskDesign(i)));
        json root{{"name", name}, {"layer", "Car"}, {"components", json::array({renderer(meshPath("Wheels", name), kDiskColour)})}};
        files.push_back({diskTemplatePath(i) + ".json", document(root)});
    }
    for (int i = 0; i < kTyreCount; ++i) {
        const std::string name = "Tyre_" + std::to_string(i);
        mesh(meshPath("Wheels", name), buildTyre(tyreDesign(i)));
        json root{{"name", name}, {"layer", "Car"}, {"components", json::array({renderer(meshPath("Wheels", name), kTyreColour)})}};
        files.push_back({tyreTemplatePath(i) + ".json", document(root)});
    }
    mesh(meshPath("Wheels", "BrakeDisc"), buildBrakeDisc());
    mesh(meshPath("Wheels", "Caliper"), buildCaliper());
    mesh(meshPath("Wheels", "AbsorberUp"), buildAbsorberUp());
    mesh(meshPath("Wheels", "AbsorberDown"), buildAbsorberDown());
    mesh(meshPath("Wheels", "Spring"), buildSpring());

    mesh(meshPath("Characters", "Torso"), buildTorso());
    mesh(meshPath("Characters", "Leg"), buildLeg());
    mesh(meshPath("Characters", "Arm"), buildArm());
    // Heads a fifth larger than life: the game's people read better from the camera.
    auto bigHead = [](LowPolyMesh m) {
        // Works on its own copy. Hair and eyes go through the same scaling as the head, or they
        // would no longer fit on it.
        m.transform({1.2f, 1.2f, 1.2f}, 0, {0, 0, 0});
        return m;
    };
    mesh(meshPath("Characters", "Head"), bigHead(buildHead()));
    // One mesh for each hair style that characterTemplate accepts, 0 to 2.
    for (int s = 0; s < 3; ++s) mesh(meshPath("Characters", "Hair_" + std::to_string(s)), bigHead(buildHair(s)));
    mesh(meshPath("Characters", "Hand"), buildHand());
    mesh(meshPath("Characters", "Eyes"), bigHead(buildEyes()));
    mesh(meshPath("Bicycles", "Frame"), buildBicycleFrame());
    mesh(meshPath("Bicycles", "Wheel"), buildBicycleWheel());
    mesh(meshPath("Bicycles", "Bars"), buildBicycleBars());
    for (const CharacterDesign& c : characterDesigns()) {
        files.push_back({"Characters/" + c.name + ".json", document(characterTemplate(c))});
        files.push_back({"BicycleFirstView/" + c.name + "_Bicycle.json", document(bicycleTemplate(c))});
    }
    for (const auto& [path, m] : garageItemMeshes()) mesh(path, m);
    return files;
}

// Changes the name and the wheel percentages and leaves the other values and the order of the keys
// alone. Text that does not parse, is not an object or lacks carName is logged and returned
// unchanged.
std::string updateCarData(const std::string& text, const CarDesign& d) {
    // The false turns exceptions off, so broken text comes back as a discarded value that the next
    // line can test.
    nlohmann::ordered_json data = nlohmann::ordered_json::parse(text, nullptr, false);
    if (data.is_discarded() || !data.is_object() || !data.contains("carName")) {
        Platform::Log::error("Content: the car data of " + d.name + " is not a car data object; left as it is");
        return text;
    }
    data["carName"] = d.displayName;
    if (data.contains("wheelColliderSize") && data["wheelColliderSize"].is_array()) {
        json percents = json::array();
        // One percentage for each collider radius, in the same order. An entry that is not a
        // number counts as 100, which keeps the two lists equally long.
        for (const auto& r : data["wheelColliderSize"]) percents.push_back(static_cast<int>(r.is_number() ? wheelPercentFor(r.get<float>()) : 100.0f));
        data["wheelSizeInPercents"] = percents;
    }
    return data.dump(2) + "\n";
}

std::string updateColorStore(const std::string& text, const CarDesign& d) {
    nlohmann::ordered_json store = nlohmann::ordered_json::parse(text, nullptr, false);
    // The type is tested as a string as well as for being there, because get<std::string>() below
    // would throw on anything else.
    if (store.is_discarded() || !store.is_object() || !store.contains("colorType") || !store["colorType"].is_string()) {
        Platform::Log::error("Content: a colour store of " + d.name + " is not a colour store object; left as it is");
        return text;
    }
    const std::string part = store["colorType"].get<std::string>();
    // A store for some other part keeps its colours, though its text is still written out again
    // with the indentation used here.
    if (part == "Body") store["defaultColor"] = colour(d.bodyColor);
    if (part == "Glass") store["defaultColor"] = colour(d.glassColor);
    return store.dump(2) + "\n";
}

} // namespace Tolvane::Content
