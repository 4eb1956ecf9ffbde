/*
 * Loads the assets one after another and gathers what goes wrong into a report. The worlds of the
 * build list come first, then an empty scratch world is made active and the files found under the
 * assets folder are sorted out by folder, extension and, for JSON, content. The font comes last.
 * Each load goes through Checker::run, which turns its captured log lines or its failure text into
 * error lines, so one bad asset does not stop the rest.
 */
#include "platform/runner/AssetCheck.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>

#include "platform/base/Log.h"
#include "platform/engine/DataAsset.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Loader.h"
#include "platform/engine/LoaderJson.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/engine/World.h"
#include "platform/render/Font.h"
#include "platform/runner/Scenario.h"

namespace Tolvane::Platform {

namespace {

namespace fs = std::filesystem;

// Runs one load with the log captured: the load's warnings and errors become the
// file's error lines (a missing reference is a fault of the assets too).
class Checker {
public:
    // Keeps a reference only, so the report must outlive the checker.
    explicit Checker(AssetCheckReport& report) : report_(report) {}

    // Counts the file, runs the load and turns what it logged into errors. A load that succeeds
    // but logs a warning still adds an error line; the failure text is used only when nothing of
    // warning level or above was logged.
    void run(const std::string& file, const std::function<bool(std::string&)>& load) {
        ++report_.checked;
        LogCapture capture;
        std::string failure;
        const bool loaded = load(failure);
        bool said = false;
        for (const LogLine& line : capture.lines()) {
            if (line.level < LogLevel::Warning) continue;
            add(file, line.text);
            said = true;
        }
        // A failed load has usually logged why already.
        if (!loaded && !said) add(file, failure.empty() ? "did not load" : failure);
    }

private:
    void add(const std::string& file, std::string text) {
        std::replace(text.begin(), text.end(), '\n', ' ');
        // Loader messages usually start with the file's own path already; files are
        // named relative to the assets folder throughout.
        const std::string full = (fs::path(Resources::root()) / file).string();
        if (text.rfind(full, 0) == 0) {
            text = text.substr(full.size());
            if (text.rfind(": ", 0) == 0) text = text.substr(2);
            else if (text.rfind(':', 0) == 0) text = text.substr(1); // "file:LINE: ..."
            else text.clear();
            // A digit here is a line number: "<root>/Vehicles/X5.json:12: bad value" has become
            // "12: bad value" and is stored as "Vehicles/X5.json:12: bad value", without a space
            // before the number.
            if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
                report_.errors.push_back(file + ":" + text);
                return;
            }
        }
        // Joining with an empty path adds the trailing separator, so the paths left in the text
        // become relative. The test for an empty prefix matters: find() would match an empty
        // string at 0 each time and the loop would not end.
        const std::string prefix = (fs::path(Resources::root()) / "").string();
        for (std::size_t at; !prefix.empty() && (at = text.find(prefix)) != std::string::npos;) text.erase(at, prefix.size());
        report_.errors.push_back(file + ": " + text);
    }

    AssetCheckReport& report_;
};

// The map is created on the first call, so kinds can be added at any point of start-up.
std::map<std::string, AssetKindLoader>& assetKinds() {
    static std::map<std::string, AssetKindLoader> kinds;
    return kinds;
}

// "Vehicles/X5.json" -> "Vehicles/X5"
std::string resourcePath(const std::string& relative) {
    return fs::path(relative).replace_extension().generic_string();
}

} // namespace

void addAssetKind(const std::string& extension, AssetKindLoader loader) { assetKinds()[extension] = std::move(loader); }

AssetCheckReport checkAssets() {
    AssetCheckReport report;
    Checker check(report);
    const fs::path root = Resources::root();

    std::vector<std::string> files;
    // With an error code the iterator does not throw: a failure ends the loop and becomes one
    // error line, and the files found so far are still checked.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec)) files.push_back(fs::relative(it->path(), root, ec).generic_string());
    }
    if (ec) report.errors.push_back(root.string() + ": cannot be listed: " + ec.message());
    // Directory order is unspecified; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());

    // The worlds, in build order; a world file the build does not list cannot be opened.
    check.run("build.json", [](std::string& failure) {
        if (Worlds::loadBuildList() && !Worlds::buildList().empty()) return true;
        failure = "the build has no worlds";
        return false;
    });
    for (const std::string& name : Worlds::buildList()) {
        check.run("Worlds/" + name + ".json", [&](std::string& failure) {
            auto load = Worlds::load(name);
            if (load->failed()) failure = load->error();
            return !load->failed();
        });
    }
    // Made active before the loop below, so templates are not instantiated with the last world of
    // the build list as the active one.
    World* scratch = Worlds::createEmpty("AssetCheck");
    Worlds::setActive(scratch);

    for (const std::string& file : files) {
        const std::string ext = fs::path(file).extension().string();
        const std::string path = resourcePath(file);
        if (file.rfind("Worlds/", 0) == 0 && ext == ".json") {
            // Listed worlds were loaded above, so only unlisted ones are reported here;
            // "Worlds/City.json" is looked up as "City".
            if (Worlds::buildIndexOf(fs::path(file).stem().string()) < 0)
                check.run(file, [](std::string& failure) {
                    failure = "a world that is not in the build's list of worlds (build.json)";
                    return false;
                });
        } else if (file == "build.json") {
            continue;
        } else if (ext == ".json") {
            check.run(file, [&](std::string& failure) {
                nlohmann::json doc;
                if (!readJsonFile((root / file).string(), doc, failure)) return false;
                // The document is parsed here only to choose the loader, which then gets the
                // resource path. The template keys are tested first, so a file that has both
                // "objects" and "type" is checked as a template.
                if (doc.is_object() && (doc.contains("objects") || doc.contains("object") || doc.contains("base"))) {
                    const Template* tpl = Resources::load<Template>(path);
                    if (!tpl) return false;
                    // Instantiating brings out faults that loading alone does not show; the object
                    // is destroyed at once so that copies do not pile up in the scratch world.
                    GameObject* made = tpl->instantiate();
                    if (!made) return false;
                    GameObject::destroy(made);
                    return true;
                }
                if (doc.is_object() && doc.contains("type")) return Resources::load<DataAsset>(path) != nullptr;
                failure = "neither a template (\"objects\") nor a data asset (\"type\")";
                return false;
            });
        } else if (auto kind = assetKinds().find(ext); kind != assetKinds().end()) {
            // These loaders give no failure text, so one that returns false without logging is
            // reported as "did not load".
            check.run(file, [&](std::string&) { return kind->second(path); });
        } else if (ext == ".txt" && file.rfind("scenarios/", 0) == 0) {
            // Scenarios are opened by full file path, not by resource path as the other assets
            // are.
            check.run(file, [&](std::string& failure) {
                return Scenario::load((root / file).string(), failure).has_value();
            });
        }
        // Anything else (the generators' scripts) is not an asset of the game.
    }

    // The game's font lives outside the assets folder, in the font folder setting.
    const std::string font = (fs::path(Font::folder()) / Font::kDefaultFile).string();
    check.run(font, [](std::string& failure) {
        if (Font::get().loaded()) return true;
        failure = "the game's font cannot be read";
        return false;
    });
    return report;
}

} // namespace Tolvane::Platform
