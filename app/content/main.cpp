// make-content: writes the game's generated content into an assets folder: the car,
// wheel, character and bicycle meshes and templates, the car data's display names and
// wheel scales, and the icons drawn from the models (offscreen; --no-icons skips them).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/content/ContentDocuments.h"
#include "content/models/IconStudio.h"
#include "content/models/WheelModels.h"
#include "platform/frontend/Screenshot.h"

namespace fs = std::filesystem;
using namespace Tolvane::Content;

namespace {

// Replaces the whole file and makes its missing parent folders first. Binary mode keeps the
// generated line endings as they are, so the bytes are the same on every platform.
bool writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// An empty picture fails before the disk is touched and without a message; a PNG that cannot be
// written also prints the reason.
bool writeIcon(const fs::path& path, const Picture& pic) {
    if (pic.rgba.empty()) return false;
    fs::create_directories(path.parent_path());
    std::string error;
    if (!Tolvane::Platform::writePng(path.string(), pic.width, pic.height, pic.rgba, error)) {
        std::fprintf(stderr, "make-content: %s: %s\n", path.string().c_str(), error.c_str());
        return false;
    }
    return true;
}

// Returns an exit code, not a count: 0 when every icon was written, otherwise 1. A failed icon is
// counted and the rest are still drawn.
int drawIcons(const fs::path& assets) {
    IconStudio studio;
    std::string message;
    if (!studio.open(assets.string(), 128, message)) {
        std::fprintf(stderr, "make-content: no offscreen context for the icons: %s\n", message.c_str());
        return 1;
    }
    int failed = 0;
    for (const std::string& member : carMembers()) {
        const CarDesign* d = findCarDesign(member);
        IconView v;
        v.settleSeconds = 1.0f;
        v.groundY = d->physics.groundY();
        // Heights start from the design's ground level, so cars with different ground heights
        // stand alike in the frame. With a ground of -0.5 and a roofH of 1.4 the target is at -0.5
        // + 0.63 = 0.13 and the eye at 1.4.
        v.target = {0, v.groundY + d->roofH * 0.45f, 0.1f};
        v.eye = Tolvane::Platform::Vector3{5.0f, v.groundY + 1.9f, 5.6f};
        v.fieldOfView = 34;
        failed += !writeIcon(assets / "Vehicles" / "Icons" / (member + ".png"), studio.shoot("Vehicles/" + member, v));
    }
    // One view serves all disks and tyres, so their icons share the same angle and distance.
    IconView wheel;
    wheel.eye = {-0.62f, 0.05f, -0.18f};
    wheel.target = {0, 0, 0};
    wheel.fieldOfView = 36;
    for (int i = 0; i < kDiskCount; ++i)
        failed += !writeIcon(assets / "Wheels" / "Sprites" / ("Disk" + std::to_string(i) + ".png"),
                             studio.shoot(diskTemplatePath(i), wheel));
    for (int i = 0; i < kTyreCount; ++i)
        failed += !writeIcon(assets / "Wheels" / "Sprites" / ("Tyre" + std::to_string(i) + ".png"),
                             studio.shoot(tyreTemplatePath(i), wheel));
    studio.close();
    return failed ? 1 : 0;
}

} // namespace

// A larger picture of one template, for looking at a design while working on it.
int preview(const fs::path& assets, const std::string& templatePath, const std::string& out) {
    IconStudio studio;
    std::string message;
    if (!studio.open(assets.string(), 512, message)) {
        std::fprintf(stderr, "make-content: no offscreen context: %s\n", message.c_str());
        return 1;
    }
    IconView v;
    // rfind with position 0 is a prefix test. Dropping the nine characters of the prefix leaves
    // the design's name: "Vehicles/X5" looks up "X5".
    if (templatePath.rfind("Vehicles/", 0) == 0) {
        const CarDesign* d = findCarDesign(templatePath.substr(9));
        v.settleSeconds = 1;
        // A vehicle name without a design is still drawn, with the ground taken as 0.
        v.groundY = d ? d->physics.groundY() : 0;
        v.target = {0, v.groundY + 0.6f, 0};
        v.eye = {4.6f, v.groundY + 1.5f, 5.2f};
    } else if (templatePath.rfind("Characters/", 0) == 0 || templatePath.rfind("BicycleFirstView/", 0) == 0) {
        v.target = {0, 0.9f, 0};
        v.eye = {1.6f, 1.4f, 3.2f};
    } else {
        // Other templates get the eye and target of the wheel icons, but keep the default field of
        // view.
        v.eye = {-0.62f, 0.05f, -0.18f};
        v.target = {0, 0, 0};
    }
    const bool ok = writeIcon(out, studio.shoot(templatePath, v));
    studio.close();
    return ok ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make-content ASSETS_DIR [--no-icons]\n"
                             "       make-content ASSETS_DIR --preview TEMPLATE FILE.png\n");
        return 2;
    }
    const fs::path assets = argv[1];
    // Needs exactly these five arguments and returns before anything is generated, so a preview
    // leaves the generated templates and car data as they are.
    if (argc == 5 && std::string(argv[2]) == "--preview") return preview(assets, argv[3], argv[4]);
    const bool icons = !(argc > 2 && std::string(argv[2]) == "--no-icons");
    int written = 0;
    // These files must be written before drawIcons runs, because the studio opens the same assets
    // folder to draw the templates. The first failure ends the program with 1 and leaves the files
    // already written in place.
    for (const GeneratedFile& f : generate()) {
        if (!writeText(assets / f.path, f.text)) {
            std::fprintf(stderr, "make-content: cannot write %s\n", f.path.c_str());
            return 1;
        }
        ++written;
    }
    for (const std::string& member : carMembers()) {
        const fs::path path = assets / "CarsData" / (member + ".json");
        std::ifstream in(path);
        // Car data is updated here, not created, so a car without a file is reported and skipped
        // while the others go on.
        if (!in) {
            std::fprintf(stderr, "make-content: no car data %s\n", path.string().c_str());
            continue;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        // The text is fully in memory and the reader closed before writeText empties and rewrites
        // the same path.
        in.close();
        writeText(path, updateCarData(ss.str(), *findCarDesign(member)));
        for (const char* part : {"Body", "Glass"}) {
            const fs::path store = assets / "CarsData" / "Colors" / (member + "_" + part + ".json");
            std::ifstream colours(store);
            // A colour store is optional: a missing one is skipped without a message.
            if (!colours) continue;
            std::stringstream text;
            text << colours.rdbuf();
            colours.close();
            writeText(store, updateColorStore(text.str(), *findCarDesign(member)));
        }
    }
    std::printf("make-content: %d files written\n", written);
    return icons ? drawIcons(assets) : 0;
}
