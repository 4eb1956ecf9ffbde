// Template instances with overrides, variants, methods bound by name, and files that
// try to leave the assets folder or nest too deeply.
#include <filesystem>
#include <fstream>

#include "engine_fixture.h"
#include "platform/engine/Loader.h"
#include "platform/ui/Actions.h"
#include "support/test_support.h"

namespace Tolvane::Testing {

// Carries one field of each kind that the overrides are tried on: a float, an integer, a text and
// a reference to another object. The defaults matter to the tests, since a field that no file
// names keeps them.
struct TplPart : Component {
    float speed = 0;
    int laps = 0;
    std::string label;
    Ref<GameObject> holder;
    // The names given here are the keys used in the JSON files. A key that matches none of them is
    // a load error, as the misspelt "sped" below shows.
    void visitFields(FieldVisitor& v) override {
        v.field("speed", speed);
        v.field("laps", laps);
        v.field("label", label);
        v.field("holder", holder);
    }
};

// A control with a label and a click bound by name, like a screen's button.
struct TplButton : Component {
    std::string text;
    std::vector<PersistentCall> onClick;
    void visitFields(FieldVisitor& v) override {
        v.field("text", text);
        v.field("onClick", onClick);
    }
    // Runs the calls that the file bound to this control, standing in for a real click; the
    // argument passed along is left at its default.
    void click() { invokePersistentCalls(onClick, ActionArgument{}, gameObject()); }
};

// Its methods are reached by name from the JSON. The list records which ones ran, so a test can
// tell whose script a click called.
struct TplScript : Component {
    std::vector<std::string> heard;
    void onPlay() { heard.push_back("play"); }
    void onQuit() { heard.push_back("quit"); }
};

} // namespace Tolvane::Testing

// Registration links the names in the JSON to the code: the component names serve as "type", the
// two actions as "method". TplPart has no action, and one of the bad cases relies on that.
TOLVANE_COMPONENT(Tolvane::Testing::TplPart, "TplPart")
TOLVANE_COMPONENT(Tolvane::Testing::TplButton, "TplButton")
TOLVANE_COMPONENT(Tolvane::Testing::TplScript, "TplScript")
TOLVANE_UI_ACTION(Tolvane::Testing::TplScript, onPlay)
TOLVANE_UI_ACTION(Tolvane::Testing::TplScript, onQuit)

namespace Tolvane::Testing {
namespace {

namespace fs = std::filesystem;

// Writes a small tree of asset files into a temporary folder before each test. The car uses the
// wheel template twice and the variant is based on the car, so one value can be set by the wheel,
// the car and the variant, and once more by the world that places an instance.
class TemplateTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        assets = dir.path() + "/assets";
        fs::create_directories(assets);
        // Resource names are relative to this folder and leave out the extension: "T/Car" stands
        // for T/Car.json.
        Resources::root(assets);
        write("build.json", R"({"worlds": ["Level", "Other"]})");
        // A world with one plain object. The tests load it first, so that there is something in
        // place that a failed load must leave alone.
        write("Worlds/Other.json", R"({"objects": [{"name": "Keep"}]})");
        // A wheel with a hub; a car of two wheel instances, the front one overridden.
        write("T/Wheel.json", R"({"objects": [{"name": "Wheel",
            "components": [{"type": "TplPart", "speed": 1, "label": "wheel"}],
            "children": [{"name": "Hub", "components": [{"type": "TplPart", "speed": 1, "laps": 1, "label": "hub"}]}]}]})");
        write("T/Car.json", R"({"objects": [{"name": "Car",
            "components": [{"type": "TplPart", "speed": 2, "label": "car", "holder": "Car/Body"}],
            "children": [
                {"name": "Body", "components": [{"type": "TplPart", "label": "body"}]},
                {"name": "Spoiler"},
                {"template": "T/Wheel", "name": "FL", "position": [-1, 0, 1],
                 "overrides": [{"path": "Hub", "component": "TplPart", "speed": 5}]},
                {"template": "T/Wheel", "name": "FR", "position": [1, 0, 1]}]}]})");
        // A variant of the car: the base plus overrides.
        write("T/Sport.json", R"({"base": "T/Car", "name": "Sport",
            "overrides": [
                {"path": "", "component": "TplPart", "label": "sport"},
                {"path": "FL/Hub", "component": "TplPart", "laps": 7},
                {"path": "FR/Hub", "component": "TplPart", "speed": 9},
                {"path": "FR", "active": false},
                {"path": "Spoiler", "remove": true},
                {"path": "Body", "components": [{"type": "TplPart", "label": "extra", "holder": "Sport/FL"}],
                 "children": [{"name": "Light"}]}]})");
        // The list is read here, after build.json has been written; a test that rewrites that file
        // has to call this again.
        Worlds::loadBuildList();
    }
    // Creates the folders on the way and replaces a file that exists. The stream is a temporary,
    // so it closes at the end of its statement and the text is written out before a load reads it.
    void write(const std::string& rel, const std::string& text) {
        std::string path = assets + "/" + rel;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << text;
    }
    // The index counts components of this type only. A null object or an index past the last one
    // gives null, so a path that leads nowhere shows up as a failed check.
    static TplPart* part(GameObject* o, int index = 0) {
        if (!o) return nullptr;
        auto parts = o->getComponents<TplPart>();
        return index < static_cast<int>(parts.size()) ? parts[static_cast<std::size_t>(index)] : nullptr;
    }
    TempDir dir;
    std::string assets;
};

// Values apply from the inside out: the wheel's own, the car's overrides, the variant's, then
// those of the world. Each level replaces only the fields it names, so one hub can end up with
// values from several files.
TEST_F(TemplateTest, NestedOverridesTheOuterValueWins) {
    // The world's instance of the variant overrides once more.
    write("Worlds/Level.json", R"({"objects": [{"template": "T/Sport", "name": "Mine", "position": [0, 0, 5],
        "overrides": [{"path": "FL/Hub", "component": "TplPart", "speed": 11, "label": "mine"},
                      {"path": "Body", "component": "TplPart", "index": 1, "laps": 4}]}]})");
    // The load is complete when the call returns: the objects are looked up below without running
    // a frame.
    auto load = Worlds::load("Level");
    ASSERT_FALSE(load->failed()) << load->error();
    GameObject* mine = Worlds::find("Mine");
    ASSERT_NE(mine, nullptr);

    struct Expect {
        const char* path;
        float speed;
        int laps;
        const char* label;
    };
    // FR/Hub shows the mixing of levels: speed 9 comes from the variant, while laps 1 and the
    // label "hub" are still the wheel's. Body names neither speed nor laps, so both stay at the
    // component's default of 0.
    const Expect expected[] = {
        {"", 2, 0, "sport"},        // the variant's value over the base's
        {"Body", 0, 0, "body"},     // untouched
        {"FL", 1, 0, "wheel"},      // the wheel template's own values
        {"FL/Hub", 11, 7, "mine"},  // speed: car 5, world 11; laps: variant 7; label: world
        {"FR/Hub", 9, 1, "hub"},    // only the variant changed it
    };
    for (const Expect& e : expected) {
        // An empty path stands for the root of the instance, the same meaning it has in an
        // override.
        GameObject* o = *e.path ? mine->findChild(e.path) : mine;
        ASSERT_NE(o, nullptr) << e.path;
        TplPart* p = part(o);
        ASSERT_NE(p, nullptr) << e.path;
        EXPECT_FLOAT_EQ(p->speed, e.speed) << e.path;
        EXPECT_EQ(p->laps, e.laps) << e.path;
        EXPECT_EQ(p->label, e.label) << e.path;
    }
    EXPECT_EQ(mine->position(), Vector3(0, 0, 5));
    EXPECT_EQ(mine->findChild("FL")->localPosition(), Vector3(-1, 0, 1)) << "the car's placement of its wheel";
    EXPECT_EQ(part(mine)->holder.get(), mine->findChild("Body")) << "the template's reference follows the copy";
    EXPECT_EQ(mine->findChild("Spoiler"), nullptr) << "removed by the variant";
    EXPECT_FALSE(mine->findChild("FR")->activeSelf());
    EXPECT_NE(mine->findChild("Body/Light"), nullptr) << "child added by the variant";
    ASSERT_NE(part(mine->findChild("Body"), 1), nullptr) << "component added by the variant";
    // The variant wrote this reference as "Sport/FL", starting with its own root's name. It still
    // finds the right object although this instance is called Mine.
    EXPECT_EQ(part(mine->findChild("Body"), 1)->holder.get(), mine->findChild("FL"));
    EXPECT_EQ(part(mine->findChild("Body"), 1)->laps, 4) << "\"index\" picks the second component of the type";
    EXPECT_EQ(part(mine->findChild("Body"), 1)->label, "extra");

    // The base itself is unchanged by its variant, and a plain car is still a car.
    GameObject* car = instantiate(Resources::load<Template>("T/Car"), {}, Quaternion::identity());
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(part(car)->label, "car");
    // 5 is the car's own override and 1 the wheel's value; the 11 and 7 seen above belong to the
    // outer levels and must not leak into the base.
    EXPECT_FLOAT_EQ(part(car->findChild("FL/Hub"))->speed, 5);
    EXPECT_EQ(part(car->findChild("FL/Hub"))->laps, 1);
    EXPECT_NE(car->findChild("Spoiler"), nullptr);
    EXPECT_TRUE(car->findChild("FR")->activeSelf());
    EXPECT_EQ(part(car)->holder.get(), car->findChild("Body"));
}

TEST_F(TemplateTest, ATemplateIsReadOnceAndBuiltFromWhatWasRead) {
    Template* sport = Resources::load<Template>("T/Sport");
    ASSERT_NE(sport, nullptr);
    EXPECT_EQ(sport->name(), "Sport");
    // The files change (or vanish) after loading: instances do not notice.
    write("T/Sport.json", "not JSON");
    // The variant needs the car only through its base, so taking that file away shows that the
    // base was read along with the variant.
    fs::remove(assets + "/T/Car.json");
    GameObject* a = sport->instantiate({1, 0, 0}, Quaternion::identity());
    GameObject* b = sport->instantiate({2, 0, 0}, Quaternion::identity());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->position(), Vector3(1, 0, 0));
    EXPECT_EQ(part(a->findChild("FR/Hub"))->speed, 9);
    EXPECT_EQ(part(b)->holder.get(), b->findChild("Body")) << "each copy's references stay inside it";
    EXPECT_EQ(part(a)->holder.get(), a->findChild("Body"));
    // Changing one instance leaves the template's values alone.
    part(a)->label = "changed";
    // Built after the first instance was changed, so a label shared between the template and its
    // copies would show up here.
    GameObject* c = sport->instantiate();
    EXPECT_EQ(part(c)->label, "sport");
}

// Each node is put into a world behind a valid object, and the load must fail with a message that
// names the place. The world loaded before has to survive and no object of the failed one may
// remain.
TEST_F(TemplateTest, BadOverridesAndVariantsAreLoadErrorsThatBuildNothing) {
    write("T/NoBase.json", R"({"base": "T/Gone", "name": "X"})");
    write("T/Self.json", R"({"base": "T/Self"})");
    // Loading LoopA leads to LoopB, whose base is LoopA again. The expected error therefore names
    // LoopB.json, the file in which the circle closes.
    write("T/LoopA.json", R"({"base": "T/LoopB"})");
    write("T/LoopB.json", R"({"base": "T/LoopA"})");
    struct Case {
        const char* node;
        // Pieces of text that must each occur in the load's error or in the log; their order and
        // the words between them are left open.
        std::vector<const char*> expected;
    };
    // The two "remove" cases break different rules: the root of an instance cannot be removed at
    // all, while Body exists and could go but for the car's holder field, which still refers to
    // it. The variant may remove Spoiler because nothing refers to that.
    const Case cases[] = {
        {R"({"template": "T/Car", "name": "C", "overrides": [{"path": "Body/Nope", "active": false}]})",
         {"Level.json", "object 'C'", "override 'Body/Nope'", "no object \"Body/Nope\""}},
        {R"({"template": "T/Car", "name": "C", "overrides": [{"path": "Spoiler", "component": "TplPart", "speed": 1}]})",
         {"Level.json", "override 'Spoiler'", "no component 'TplPart'"}},
        {R"({"template": "T/Car", "name": "C", "overrides": [{"path": "Body", "component": "TplPart", "index": 1, "speed": 1}]})",
         {"override 'Body'", "no component 'TplPart'", "index 1"}},
        {R"({"template": "T/Car", "name": "C", "overrides": [{"path": "", "component": "TplPart", "sped": 1}]})",
         {"Level.json", "override ''", "component 'TplPart'", "no field 'sped'"}},
        {R"({"template": "T/Car", "name": "C", "overrides": [{"path": "FL/Hub", "component": "TplPart", "laps": "two"}]})",
         {"override 'FL/Hub'", "field 'laps': expected an integer"}},
        {R"({"template": "T/Car", "name": "C", "overrides": [{"path": "", "component": "TplPart", "holder": "C/Nowhere"}]})",
         {"field 'holder'", "no object \"C/Nowhere\""}},
        {R"({"template": "T/Car", "name": "C", "overrides": [{"path": "Body", "actve": false}]})",
         {"override 'Body'", "unknown key 'actve'"}},
        {R"({"template": "T/Car", "name": "C", "overrides": [{"active": false}]})", {"object 'C'", "needs a \"path\""}},
        {R"({"template": "T/Car", "name": "C", "overrides": [{"path": "", "remove": true}]})", {"cannot be removed"}},
        {R"({"template": "T/Car", "name": "C", "overrides": [{"path": "Body", "remove": true}]})",
         {"object 'C'", "field 'holder' refers to 'C/Body', which an override removed"}},
        {R"({"name": "Plain", "overrides": [{"path": "", "active": false}]})", {"object 'Plain'", "no template instance"}},
        {R"({"template": "T/NoBase"})", {"NoBase.json", "base \"T/Gone\" is missing"}},
        {R"({"template": "T/Self"})", {"Self.json", "a variant based on itself"}},
        {R"({"template": "T/LoopA"})", {"LoopB.json", "base \"T/LoopA\" contains itself"}},
    };
    for (const Case& c : cases) {
        // "Before" stands ahead of the bad node, so a loader that added objects as it went along
        // would leave it behind.
        write("Worlds/Level.json", std::string(R"({"objects": [{"name": "Before"}, )") + c.node + "]}");
        // Loaded afresh for every case, so that exactly one known world is in place when Level
        // fails.
        Worlds::load("Other");
        // Capture begins after the good world is loaded, so the messages searched below come from
        // the failing load alone.
        LogCapture log;
        auto load = Worlds::load("Level");
        EXPECT_TRUE(load->failed()) << c.node;
        for (const char* e : c.expected)
            EXPECT_TRUE(load->error().find(e) != std::string::npos || log.contains(e))
                << c.node << "\n  expected: " << e << "\n  got: " << load->error();
        EXPECT_EQ(Worlds::loadedNames(), (std::vector<std::string>{"Other"})) << c.node;
        EXPECT_EQ(Worlds::findIncludingInactive("Before"), nullptr) << "nothing half-built joins a world: " << c.node;
        EXPECT_NE(Worlds::find("Keep"), nullptr);
    }
}

// A menu template whose button calls a script of the screen that uses it.
class HandlerTest : public TemplateTest {
protected:
    void SetUp() override {
        // The parent's set-up must come first: write() builds its paths from the assets folder
        // that is set there.
        TemplateTest::SetUp();
        // The click's target is written with the template's own root name, so each instance has to
        // turn it into its own root, whatever that is called.
        write("T/Menu.json", R"({"objects": [{"name": "Menu",
            "components": [{"type": "TplScript"}],
            "children": [{"name": "Play", "components": [{"type": "TplButton", "text": "Play",
                "onClick": [{"target": "Menu", "method": "onPlay"}]}]}]}]})");
    }
    // Wraps the given objects in a world file, replacing the previous one, and loads it. Returns
    // the error, or an empty string when the load succeeded.
    std::string load(const std::string& objects) {
        write("Worlds/Level.json", R"({"objects": [)" + objects + "]}");
        auto l = Worlds::load("Level");
        return l->failed() ? l->error() : std::string();
    }
};

TEST_F(HandlerTest, AnInstanceRebindsALabelAndItsClickToItsOwnScript) {
    // The first instance gives no name and keeps the template's "Menu". Its override points the
    // click at "Screen", an object outside the template that only the world file knows; the second
    // instance overrides nothing but its name.
    std::string error = load(R"({"name": "Screen", "components": [{"type": "TplScript"}], "children": [
        {"template": "T/Menu", "overrides": [{"path": "Play", "component": "TplButton", "text": "Quit",
             "onClick": [{"target": "Screen", "method": "onQuit"}]}]},
        {"template": "T/Menu", "name": "Second"}]})");
    ASSERT_EQ(error, "");
    GameObject* screen = Worlds::find("Screen");
    auto* first = screen->findChild("Menu/Play")->getComponent<TplButton>();
    auto* second = screen->findChild("Second/Play")->getComponent<TplButton>();
    EXPECT_EQ(first->text, "Quit");
    EXPECT_EQ(second->text, "Play");
    first->click();
    second->click();
    // A single entry shows that the overriding list took the place of the template's call; had it
    // been added to it, the menu's own script would have heard "play" too.
    EXPECT_EQ(screen->getComponent<TplScript>()->heard, (std::vector<std::string>{"quit"}));
    EXPECT_EQ(screen->findChild("Second")->getComponent<TplScript>()->heard, (std::vector<std::string>{"play"}))
        << "the second menu's button still calls its own menu";
    EXPECT_TRUE(screen->findChild("Menu")->getComponent<TplScript>()->heard.empty());
}

// Method names are checked while loading and not at the first click, so a misspelt name stops the
// load. The message counts calls from 0, which makes the second call of a button onClick[1].
TEST_F(HandlerTest, AMissingMethodIsALoadErrorNamingFileObjectAndField) {
    struct Case {
        const char* objects;
        std::vector<const char*> expected;
    };
    // In the case with "onQit" the override names a method but no target. The error speaks of
    // 'S/Menu', so the target comes from the template's call, and the override replaced only the
    // key it gave.
    const Case cases[] = {
        {R"({"name": "S", "components": [{"type": "TplScript"}, {"type": "TplButton",
             "onClick": [{"target": "S", "method": "onPlay"}, {"target": "S", "method": "onPaly"}]}]})",
         {"Level.json", "object 'S'", "component 'TplButton'", "field 'onClick[1].method'", "no method \"onPaly\" on object 'S'"}},
        {R"({"name": "S", "children": [{"name": "B", "components": [{"type": "TplButton",
             "onClick": [{"target": "S", "method": "onPlay"}]}]}]})",
         {"object 'S/B'", "field 'onClick[0].method'", "no method \"onPlay\" on object 'S'"}},
        {R"({"name": "S", "components": [{"type": "TplScript"}, {"type": "TplButton",
             "onClick": [{"target": "S", "component": "TplPart", "method": "onPlay"}]}]})",
         {"no method \"onPlay\"", "(component 'TplPart')"}},
        {R"({"name": "S", "components": [{"type": "TplScript"}], "children": [{"template": "T/Menu",
             "overrides": [{"path": "Play", "component": "TplButton", "onClick": [{"method": "onQit"}]}]}]})",
         {"object 'S/Menu'", "override 'Play'", "field 'onClick[0].method'", "no method \"onQit\" on object 'S/Menu'"}},
        // The game's own controls: a button's click and a slider's change.
        {R"({"name": "S", "components": [{"type": "TplScript"}], "children": [{"name": "B", "components": [
             {"type": "Button", "onClick": [{"target": "S", "method": "onPlay"}]},
             {"type": "Slider", "onValueChanged": [{"target": "S", "method": "onVolume"}]}]}]})",
         {"object 'S/B'", "component 'Slider'", "field 'onValueChanged[0].method'", "no method \"onVolume\" on object 'S'"}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        std::string error = load(c.objects);
        // Unlike the override cases above, the pieces must stand in the error itself; finding them
        // in the log alone is not enough.
        for (const char* e : c.expected) EXPECT_NE(error.find(e), std::string::npos) << c.objects << "\n  expected: " << e << "\n  got: " << error;
        EXPECT_EQ(Worlds::findIncludingInactive("S"), nullptr);
    }
    // The same check applies when a template is loaded by itself. The caller then gets null, and
    // the reason goes to the log, as there is no load result to carry it.
    write("T/BadMenu.json", R"({"objects": [{"name": "M", "components": [{"type": "TplButton",
        "onClick": [{"target": "M", "method": "onPlay"}]}]}]})");
    LogCapture log;
    EXPECT_EQ(Resources::load<Template>("T/BadMenu"), nullptr);
    EXPECT_TRUE(log.contains("BadMenu.json: object 'M': component 'TplButton': field 'onClick[0].method': no method \"onPlay\""));
}

TEST_F(TemplateTest, FilesOutsideTheAssetsFolderAreRefused) {
    // A template that is a link to a file outside the assets folder, one that links
    // inside it, and a world named to climb out of "Worlds/".
    std::ofstream(dir.path() + "/Secret.json") << R"({"objects": [{"name": "Secret"}]})";
    // Seen from assets/Worlds, two steps up lead to the temporary folder, so the world name
    // "../../x" would arrive at exactly this file.
    std::ofstream(dir.path() + "/x.json") << R"({"objects": [{"name": "Escaped"}]})";
    fs::create_symlink(dir.path() + "/Secret.json", assets + "/T/Out.json");
    fs::create_symlink(assets + "/T/Wheel.json", assets + "/T/WheelLink.json");
    // With this link "Up/Secret" leaves the folder without any ".." in its name, so checking the
    // name alone would not catch it; the link has to be followed.
    fs::create_directory_symlink(dir.path(), assets + "/Up");
    write("build.json", R"({"worlds": ["Level", "../../x"]})");
    LogCapture log;
    // SetUp has already read the earlier list, so the changed one takes effect only through this
    // second call.
    Worlds::loadBuildList();
    EXPECT_TRUE(log.contains("world name \"../../x\" refused"));
    EXPECT_EQ(Resources::load<Template>("T/Out"), nullptr);
    EXPECT_TRUE(log.contains("Refused resource \"T/Out\": its file leads outside the assets folder"));
    EXPECT_EQ(Resources::load<Template>("Up/Secret"), nullptr) << "a linked folder leads out too";
    EXPECT_NE(Resources::load<Template>("T/WheelLink"), nullptr) << "a link that stays inside is fine";
    // The name is tried directly as well, since a refusal in the build list alone would not show
    // that a load by name is stopped.
    auto load = Worlds::load("../../x");
    EXPECT_TRUE(load->failed());
    EXPECT_EQ(Worlds::findIncludingInactive("Escaped"), nullptr);
    // Reaches the refused link a second way, through a world that uses it as a template; the whole
    // load fails, not just that one object.
    write("Worlds/Level.json", R"({"objects": [{"template": "T/Out"}]})");
    EXPECT_TRUE(Worlds::load("Level")->failed());
    EXPECT_EQ(Worlds::findIncludingInactive("Secret"), nullptr);
}

TEST_F(TemplateTest, ChildrenNestedTwentyThousandDeepAreAnErrorNotACrash) {
    std::string deep = R"({"objects": [)";
    const int depth = 20000;
    // Every turn opens an object and its list of children, and the second loop closes both. The
    // depth lies far beyond the bound of 256, and a reader that recursed without a bound could run
    // out of stack.
    for (int i = 0; i < depth; ++i) deep += R"({"name": "N", "children": [)";
    for (int i = 0; i < depth; ++i) deep += "]}";
    write("Worlds/Level.json", deep + "]}");
    LogCapture log;
    auto load = Worlds::load("Level");
    EXPECT_TRUE(load->failed());
    EXPECT_NE(load->error().find("Level.json"), std::string::npos) << load->error();
    // The message must give the bound, which shows that the load ended at the depth check and not
    // at some other error in the text.
    EXPECT_NE(load->error().find("nested deeper than 256 levels"), std::string::npos) << load->error();
    EXPECT_EQ(Worlds::findIncludingInactive("N"), nullptr);
    // Deep but within the bound still loads.
    std::string ok = R"({"objects": [)";
    // 200 objects lie under the bound of 256, although each adds two brackets, 400 in all. The
    // bound therefore has to count objects and not brackets for this load to succeed.
    for (int i = 0; i < 200; ++i) ok += R"({"name": "N", "children": [)";
    for (int i = 0; i < 200; ++i) ok += "]}";
    write("Worlds/Level.json", ok + "]}");
    auto fine = Worlds::load("Level");
    EXPECT_FALSE(fine->failed()) << fine->error();
}

} // namespace
} // namespace Tolvane::Testing
