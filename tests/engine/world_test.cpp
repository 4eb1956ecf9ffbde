/*
 * Builds worlds, templates and data assets from JSON and checks the resulting objects, references
 * and error messages, and how worlds replace, join and leave one another. The fixture points
 * Resources at a temporary directory, fills it with a build list and world files, then has Worlds
 * read the list; tests load by name or build position, some after overwriting a file. The test
 * types declare their fields through visitFields, which ties JSON keys to members. Asynchronous
 * loads need the test to run frames, and the shared calls() log gives the order of wake and
 * destroy events.
 */
#include <filesystem>
#include <fstream>

#include "engine_fixture.h"
#include "platform/engine/Loader.h"
#include "support/test_support.h"

namespace Tolvane::Testing {

// Components and a data asset that only the tests use.
struct Spinner : Component {
    // The defaults differ from the values in Menu.json (0 against 45.5, true against false), so a
    // field that was not read shows up in the checks.
    float speed = 0;
    int laps = 0;
    bool clockwise = true;
    std::string label;
    Vector3 axis;
    Color tint;
    // Written in JSON as an object path such as "Canvas"; the load turns it into a reference to
    // that object.
    Ref<GameObject> holder;
    // Also written as an object path, but it resolves to the Recorder on that object, so the load
    // fails if the object has none.
    Ref<Recorder> recorder;
    std::vector<int> gears;
    // The strings are the JSON keys and also the names quoted in load errors. Renaming one means
    // changing the world files and the expected messages with it.
    void visitFields(FieldVisitor& v) override {
        v.field("speed", speed);
        v.field("laps", laps);
        v.field("clockwise", clockwise);
        v.field("label", label);
        v.field("axis", axis);
        v.field("tint", tint);
        v.field("holder", holder);
        v.field("recorder", recorder);
        v.field("gears", gears);
    }
};

enum class Drive { Rear = 0, All = 1, Front = 2 };
// Gives the spelling used in JSON, where a drive is written "All" and not 1. A new enumerator
// needs a case here.
inline std::string_view enumName(Drive d) {
    switch (d) {
    case Drive::Rear: return "Rear";
    case Drive::All: return "All";
    case Drive::Front: return "Front";
    }
    // Reached when the value is none of the three enumerators, for example one made by a cast.
    return {};
}

// Element type of a visited list. It has no base class, so its visitFields is not an override as
// in the component and the asset.
struct Colour {
    std::string part;
    Color value;
    void visitFields(FieldVisitor& v) {
        v.field("part", part);
        v.field("value", value);
    }
};

struct TestCarData : DataAsset {
    int price = 0;
    float topSpeed = 0;
    Drive drive = Drive::Rear;
    std::vector<Colour> colours;
    Ref<Template> prefab;
    void visitFields(FieldVisitor& v) override {
        v.field("price", price);
        v.field("topSpeed", topSpeed);
        v.field("drive", drive);
        v.field("colours", colours);
        v.field("prefab", prefab);
    }
};

} // namespace Tolvane::Testing

// The macros stand outside the namespace and take full type names, so the namespace is closed
// before them and reopened after. The quoted string is what a JSON "type" key must hold.
TOLVANE_COMPONENT(Tolvane::Testing::Recorder, "Recorder")
TOLVANE_COMPONENT(Tolvane::Testing::Spinner, "Spinner")
TOLVANE_DATA_ASSET(Tolvane::Testing::TestCarData, "TestCarData")

namespace Tolvane::Testing {
namespace {

using Strings = std::vector<std::string>;

class WorldTest : public EngineTest {
protected:
    // Runs before each test, so a test may overwrite Level.json without affecting the next one.
    // The base set-up comes first, then the resource root, then the files.
    void SetUp() override {
        EngineTest::SetUp();
        Resources::root(dir.path());
        // The place in "worlds" is the build position: Intro is 0, Menu 1, Level 4. Tests check
        // these numbers, so add new worlds at the end. Layer 8 gets the name "Car", which
        // Menu.json uses.
        write("build.json", R"({"worlds": ["Intro", "Menu", "Big", "Broken", "Level"], "layers": {"8": "Car"}})");
        write("Worlds/Intro.json", R"({"objects": [{"name": "IntroRoot", "components": [{"type": "Recorder"}]}]})");
        // Uses each Spinner field once, with references by root name ("Canvas") and by path
        // ("Canvas/Panel"). The tint has its alpha in the last two hex digits.
        write("Worlds/Menu.json", R"({"objects": [
            {"name": "Canvas", "children": [{"name": "Panel", "components": [{"type": "Recorder"}]}]},
            {"name": "Spin", "layer": "Car", "position": [1, 2, 3], "rotation": [0, 90, 0],
             "components": [{"type": "Spinner", "speed": 45.5, "laps": 3, "clockwise": false, "label": "x",
                             "axis": [0, 0, 1], "tint": "#FF000080", "holder": "Canvas",
                             "recorder": "Canvas/Panel", "gears": [1, 2, 3]}]}]})");
        write("Worlds/Level.json", R"({"objects": [{"name": "StartPosition"}]})");
        // "Ok" is valid and comes before the bad object, so a test can check that a failed load
        // leaves no part of the file behind.
        write("Worlds/Broken.json", R"({"objects": [{"name": "Ok"},
            {"name": "Bad", "components": [{"type": "Spinner", "speed": "fast"}]}]})");
        std::string big = R"({"objects": [)";
        // Adds a comma before each object but the first, giving O0 to O999. The number is large so
        // that an asynchronous load is spread over several frames.
        for (int i = 0; i < 1000; ++i) big += std::string(i ? "," : "") + R"({"name": "O)" + std::to_string(i) + R"("})";
        write("Worlds/Big.json", big + "]}");
        // Must follow the writing of build.json, since this call reads the world list and layer
        // names from it.
        Worlds::loadBuildList();
    }
    // Creates the parent directories first, because an ofstream does not. The stream is a
    // temporary, so the text is flushed and the file closed before the call returns; an existing
    // file is replaced.
    void write(const std::string& rel, const std::string& text) {
        std::string path = dir.path() + "/" + rel;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << text;
    }
    TempDir dir;
};

// Loads Menu synchronously, so the result is checked without running a frame.
TEST_F(WorldTest, WorldFileBuildsObjectsComponentsFieldsAndReferences) {
    auto load = Worlds::load("Menu");
    ASSERT_TRUE(load->isDone());
    ASSERT_FALSE(load->failed()) << load->error();
    GameObject* spin = Worlds::find("Spin");
    ASSERT_NE(spin, nullptr);
    auto* s = spin->getComponent<Spinner>();
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->speed, 45.5f);
    EXPECT_EQ(s->laps, 3);
    EXPECT_FALSE(s->clockwise);
    EXPECT_EQ(s->axis, Vector3(0, 0, 1));
    // Alpha 80 in hex is 128, so the expected value is 128 / 255, about 0.502.
    EXPECT_NEAR(s->tint.a, 128.0f / 255.0f, 1e-4);
    EXPECT_EQ(s->holder.get(), Worlds::find("Canvas"));
    // The path names the object Panel, while the field holds the Recorder found on it.
    EXPECT_EQ(s->recorder.get(), Worlds::find("Canvas/Panel")->getComponent<Recorder>());
    EXPECT_EQ(s->gears, (std::vector<int>{1, 2, 3}));
    // The file says "Car"; the number comes from the layer table in build.json.
    EXPECT_EQ(spin->layer(), 8);
    EXPECT_EQ(spin->position(), Vector3(1, 2, 3));
    EXPECT_NEAR(spin->eulerAngles().y, 90, 1e-3);
    EXPECT_EQ(Worlds::active()->name(), "Menu");
    EXPECT_EQ(Worlds::active()->buildIndex(), 1);
}

TEST_F(WorldTest, AsyncLoadTakesSeveralFramesAndWaitsForActivation) {
    auto load = Worlds::loadAsync("Big");
    // Set before the first frame, so the load cannot activate its world while progress is being
    // sampled.
    load->allowActivation(false);
    std::vector<float> progress;
    // Samples after each of six frames. Entry 0 is compared with entry 2, so progress must grow
    // within the first three frames, and the last entry must have reached the 0.9 hold.
    for (int i = 0; i < 6; ++i) {
        frames(1);
        progress.push_back(load->progress());
    }
    EXPECT_FALSE(load->isDone());
    EXPECT_FLOAT_EQ(progress.back(), 0.9f) << "waits at 0.9 while activation is not allowed";
    EXPECT_LT(progress.front(), progress[2]) << "progress grows over frames";
    EXPECT_EQ(Worlds::find("O5"), nullptr) << "objects of a load in progress are not in any world yet";
    bool completed = false;
    // Added while the load is held, so the handler is in place before the frame that completes it.
    auto subscription = load->completed.add([&](WorldLoad&) { completed = true; });
    load->allowActivation(true);
    // One frame is enough here: the objects are already read and just activation remains.
    frames(1);
    EXPECT_TRUE(load->isDone());
    EXPECT_TRUE(completed);
    EXPECT_FLOAT_EQ(load->progress(), 1.0f);
    // O999 is the last object in the file, so finding it shows that the end of the list was
    // reached.
    EXPECT_NE(Worlds::find("O999"), nullptr);
    EXPECT_EQ(Worlds::active()->name(), "Big");
}

TEST_F(WorldTest, SingleLoadReplacesWorldsButKeepsPersistentObjects) {
    Worlds::load("Intro");
    GameObject* keeper = GameObject::create("Keeper");
    keeper->addComponent<Recorder>();
    Worlds::dontDestroyOnLoad(keeper);
    GameObject* loser = GameObject::create("Loser");
    loser->addComponent<Recorder>();
    // Drops the entries from the set-up above, so the searches below see just what the world
    // change caused.
    calls().clear();
    auto load = Worlds::loadAsync("Menu");
    // The limit of five frames makes a load that hangs fail at the assertion instead of looping
    // forever.
    for (int i = 0; i < 5 && !load->isDone(); ++i) frames(1);
    ASSERT_TRUE(load->isDone());
    // The persistent Keeper is still found by name, yet no extra world for it appears in this
    // list.
    EXPECT_EQ(Worlds::loadedNames(), (Strings{"Menu"}));
    EXPECT_NE(Worlds::find("Keeper"), nullptr);
    EXPECT_EQ(Worlds::find("Loser"), nullptr);
    EXPECT_EQ(Worlds::find("IntroRoot"), nullptr);
    // The old world's objects are gone before the new ones wake.
    auto destroyIt = std::find(calls().begin(), calls().end(), "Loser.onDestroy");
    auto awakeIt = std::find(calls().begin(), calls().end(), "Panel.awake");
    // Both entries must exist before they are compared. A missing "Panel.awake" would give end(),
    // and the order check would then pass for the wrong reason.
    ASSERT_NE(destroyIt, calls().end());
    ASSERT_NE(awakeIt, calls().end());
    EXPECT_LT(destroyIt, awakeIt);
    EXPECT_TRUE(only("Keeper.onDestroy").empty());
}

TEST_F(WorldTest, AdditiveLoadThenActiveWorldReceivesNewObjects) {
    Worlds::load("Menu");
    auto load = Worlds::loadAsync("Level", LoadMode::Additive);
    while (!load->isDone()) frames(1);
    EXPECT_EQ(Worlds::loadedNames(), (Strings{"Menu", "Level"}));
    EXPECT_EQ(Worlds::active()->name(), "Menu") << "an added world is not active until made so";
    ASSERT_TRUE(Worlds::setActive(Worlds::byName("Level")));
    GameObject* o = GameObject::create("New");
    // A new object goes into the world that is active when it is created, here Level and not the
    // first-loaded Menu.
    EXPECT_EQ(o->world()->name(), "Level");
    // Reload of the active world by build position replaces everything.
    Worlds::load(Worlds::active()->buildIndex());
    frames(1);
    EXPECT_EQ(Worlds::loadedNames(), (Strings{"Level"}));
    // "New" was made at run time and is not in Level.json, so the reload does not bring it back,
    // while StartPosition is built again from the file.
    EXPECT_EQ(Worlds::find("New"), nullptr);
    EXPECT_NE(Worlds::find("StartPosition"), nullptr);
}

TEST_F(WorldTest, MalformedWorldNamesFileObjectAndFieldAndLeavesCurrentWorld) {
    Worlds::load("Level");
    LogCapture log;
    auto load = Worlds::loadAsync("Broken");
    // A failed load also has to end; the frame limit keeps the test finite if it does not.
    for (int i = 0; i < 5 && !load->isDone(); ++i) frames(1);
    EXPECT_TRUE(load->failed());
    EXPECT_NE(load->error().find("Broken.json"), std::string::npos) << load->error();
    EXPECT_NE(load->error().find("object 'Bad'"), std::string::npos) << load->error();
    EXPECT_NE(load->error().find("field 'speed'"), std::string::npos) << load->error();
    EXPECT_TRUE(log.contains("field 'speed'"));
    EXPECT_EQ(Worlds::loadedNames(), (Strings{"Level"}));
    // The valid first object must not reach any world when a later one fails.
    EXPECT_EQ(Worlds::find("Ok"), nullptr);
    // The name is not in the build list. The caller still gets a load object to ask, marked as
    // failed, and the current world stays.
    auto missing = Worlds::load("Nowhere");
    EXPECT_TRUE(missing->failed());
    EXPECT_EQ(Worlds::loadedNames(), (Strings{"Level"}));
}

TEST_F(WorldTest, FileErrorsTable) {
    struct Case {
        const char* json;
        const char* expected;
    };
    // Pairs a faulty world file with a part of the message it must give. Some faults depend on
    // context: "A" exists but carries no Recorder, 1.5 is a number but not an integer, and
    // "gears[1]" counts from zero, so it names the second element.
    const Case cases[] = {
        {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})", "unknown component type \"Nope\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Spinner", "holder": "Missing"}]}]})", "no object \"Missing\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Spinner", "recorder": "A"}]}]})", "has no component"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Spinner", "laps": 1.5}]}]})", "field 'laps': expected an integer"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Spinner", "gears": [1, "x"]}]}]})", "field 'gears[1]'"},
        {R"({"objects": [{"name": "A", "layer": "NoSuchLayer"}]})", "is not a layer"},
        {R"({"objects": [{"name": "A", "position": [1, 2]}]})", "expected [x, y, z]"},
        {R"({"objects": [{"name": "A", "template": "Nothing/Here"}]})", "template \"Nothing/Here\""},
        {R"({"objects": [{"name": "A", "template": "../../etc/passwd"}]})", "template"},
        {R"({"objects": {"name": "A"}})", "must be an array"},
        {R"({"objects": [ )", "invalid JSON"},
    };
    for (const Case& c : cases) {
        // Reuses the Level entry of the build list, so no new name is needed. This relies on a
        // load reading the file afresh and not a cached copy.
        write("Worlds/Level.json", c.json);
        LogCapture log;
        auto load = Worlds::load("Level");
        EXPECT_TRUE(load->failed()) << c.json;
        EXPECT_NE(load->error().find(c.expected), std::string::npos) << c.json << "\n -> " << load->error();
    }
}

TEST_F(WorldTest, TemplatesInstantiateWithTheirReferencesAndNest) {
    // The holder path starts at the template's own root, "Car/Body". It must still resolve when
    // the instance has another name.
    write("Vehicles/Car.json", R"({"objects": [{"name": "Car", "tag": "Player",
        "components": [{"type": "Spinner", "holder": "Car/Body", "speed": 2}],
        "children": [{"name": "Body", "components": [{"type": "Recorder"}]}]}]})");
    // The name and position given beside "template" replace those of the template's root object.
    write("Worlds/Level.json", R"({"objects": [{"template": "Vehicles/Car", "name": "Parked", "position": [5, 0, 0]}]})");
    Template* tpl = Resources::load<Template>("Vehicles/Car");
    ASSERT_NE(tpl, nullptr);
    EXPECT_EQ(Resources::load<Template>("Vehicles/Car"), tpl) << "cached";
    Worlds::load("Level");
    GameObject* parked = Worlds::find("Parked");
    ASSERT_NE(parked, nullptr);
    EXPECT_EQ(parked->position(), Vector3(5, 0, 0));
    EXPECT_EQ(parked->getComponent<Spinner>()->holder.get(), parked->findChild("Body"));

    GameObject* a = instantiate(tpl, {1, 0, 0}, Quaternion::identity());
    GameObject* b = instantiate(tpl, {2, 0, 0}, Quaternion::identity());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getComponent<Spinner>()->holder.get(), a->findChild("Body")) << "references stay inside each copy";
    EXPECT_EQ(b->getComponent<Spinner>()->holder.get(), b->findChild("Body"));
    // Three are Parked, a and b. Loading the template itself must not wake its objects, or the
    // count would be higher.
    EXPECT_EQ(only("Body.awake").size(), 3u);
    EXPECT_EQ(Worlds::findAllWithTag("Player").size(), 3u);

    // The template contains itself, so expanding it would not end. A depth limit stops it, and the
    // load gives null and a logged error.
    write("Vehicles/Loop.json", R"({"objects": [{"name": "L", "children": [{"template": "Vehicles/Loop"}]}]})");
    LogCapture log;
    EXPECT_EQ(Resources::load<Template>("Vehicles/Loop"), nullptr);
    EXPECT_TRUE(log.contains("nested too deeply"));
}

TEST_F(WorldTest, DataAssetsLoadOnceAndReportBadFields) {
    // Written first because the asset's "prefab" field refers to this template.
    write("Vehicles/Car.json", R"({"objects": [{"name": "Car"}]})");
    // The first colour has three numbers and the second four, the fourth being alpha.
    write("CarsData/X5.json", R"({"type": "TestCarData", "price": 30000, "topSpeed": 210.5, "drive": "All",
        "colours": [{"part": "Body", "value": [1, 0, 0]}, {"part": "Glass", "value": [0, 0, 0, 0.5]}],
        "prefab": "Vehicles/Car"})");
    auto* car = Resources::load<TestCarData>("CarsData/X5");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->price, 30000);
    EXPECT_EQ(car->drive, Drive::All);
    ASSERT_EQ(car->colours.size(), 2u);
    EXPECT_EQ(car->colours[1].part, "Glass");
    EXPECT_FLOAT_EQ(car->colours[1].value.a, 0.5f);
    EXPECT_NE(car->prefab.get(), nullptr);
    // The name is the last part of the path, without directory or extension.
    EXPECT_EQ(car->name(), "X5");
    EXPECT_EQ(Resources::load<TestCarData>("CarsData/X5"), car);
    EXPECT_EQ(Resources::load<DataAsset>("CarsData/X5"), car) << "the family base finds the same cached asset";

    write("CarsData/Bad.json", R"({"type": "TestCarData", "price": "lots"})");
    write("CarsData/Enum.json", R"({"type": "TestCarData", "drive": "Sideways"})");
    write("CarsData/NoType.json", R"({"price": 1})");
    LogCapture log;
    EXPECT_EQ(Resources::load<TestCarData>("CarsData/Bad"), nullptr);
    // The message runs from file to type to field to problem, so a fault can be found from the log
    // alone.
    EXPECT_TRUE(log.contains("CarsData/Bad.json: TestCarData: field 'price': expected an integer"));
    EXPECT_EQ(Resources::load<TestCarData>("CarsData/Enum"), nullptr);
    EXPECT_TRUE(log.contains("no member named \"Sideways\""));
    // Without a "type" key the file is rejected, even though the caller asks for TestCarData and
    // "price" is valid.
    EXPECT_EQ(Resources::load<TestCarData>("CarsData/NoType"), nullptr);
    EXPECT_EQ(Resources::load<TestCarData>("CarsData/Missing"), nullptr);
    EXPECT_TRUE(log.contains("Resource not found: \"CarsData/Missing\""));
}

// A misspelt key ("sped" for "speed") is logged and skipped and the world still loads, unlike a
// known key with a value of the wrong type.
TEST_F(WorldTest, UnknownFieldIsAWarningNotAnError) {
    write("Worlds/Level.json", R"({"objects": [{"name": "A", "components": [{"type": "Spinner", "sped": 3}]}]})");
    LogCapture log;
    auto load = Worlds::load("Level");
    EXPECT_FALSE(load->failed());
    EXPECT_TRUE(log.contains("unknown field 'sped' ignored"));
}

TEST_F(WorldTest, UnloadDestroysTheWorldsObjects) {
    Worlds::load("Menu");
    auto add = Worlds::load("Level", LoadMode::Additive);
    ASSERT_TRUE(add->isDone());
    // The checks follow with no frame between, so the world and its objects must be out of reach
    // as soon as this returns.
    Worlds::unload(Worlds::byName("Level"));
    EXPECT_EQ(Worlds::loadedNames(), (Strings{"Menu"}));
    EXPECT_EQ(Worlds::find("StartPosition"), nullptr);
}

} // namespace
} // namespace Tolvane::Testing
