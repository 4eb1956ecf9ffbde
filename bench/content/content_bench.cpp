// Start-up cost of the generated content: loading every car, wheel, character and
// bicycle template with all their meshes from the files (what the game does when it
// first shows them), and generating everything from the designs (what the content
// generator does). The first should stay well under a second.
#include <benchmark/benchmark.h>

#include <fstream>

#include <string>

#include "app/content/ContentDocuments.h"
#include "content/models/PeopleModels.h"
#include "content/models/WheelModels.h"
#include "platform/engine/Core.h"
#include "platform/render/Mesh.h"

namespace {

using namespace Tolvane::Platform;

// The build's own assets folder.
std::string assets() { return TOLVANE_DEFAULT_ASSETS; }

std::vector<std::string> templatePaths() {
    std::vector<std::string> paths;
    for (const auto& d : Tolvane::Content::carDesigns()) paths.push_back("Vehicles/" + d.name);
    for (int i = 0; i < Tolvane::Content::kDiskCount; ++i) paths.push_back(Tolvane::Content::diskTemplatePath(i));
    for (int i = 0; i < Tolvane::Content::kTyreCount; ++i) paths.push_back(Tolvane::Content::tyreTemplatePath(i));
    for (const auto& c : Tolvane::Content::characterDesigns()) {
        paths.push_back("Characters/" + c.name);
        paths.push_back("BicycleFirstView/" + c.name + "_Bicycle");
    }
    return paths;
}

void collectMeshes(const nlohmann::json& node, std::vector<std::string>& out) {
    if (node.is_object()) {
        if (auto it = node.find("mesh"); it != node.end() && it->is_string()) out.push_back(it->get<std::string>());
        for (const auto& [k, v] : node.items()) collectMeshes(v, out);
    } else if (node.is_array()) {
        for (const auto& v : node) collectMeshes(v, out);
    }
}

void BM_LoadAllContent(benchmark::State& state) {
    Engine engine;
    Resources::root(assets());
    Worlds::loadBuildList(); // the layer names the templates use
    const auto paths = templatePaths();
    // The meshes each template names, read from its file once.
    std::vector<std::vector<std::string>> meshesOf;
    for (const std::string& p : paths) {
        std::ifstream in(assets() + "/" + p + ".json");
        meshesOf.emplace_back();
        collectMeshes(nlohmann::json::parse(in, nullptr, false), meshesOf.back());
    }
    std::size_t triangles = 0;
    for (auto _ : state) {
        Resources::clearCache();
        MeshLibrary::clear();
        triangles = 0;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (!Resources::load<Template>(paths[i])) {
                state.SkipWithError(("missing template " + paths[i]).c_str());
                return;
            }
            for (const std::string& m : meshesOf[i]) triangles += MeshLibrary::get(m)->triangleCount();
        }
    }
    state.counters["templates"] = static_cast<double>(paths.size());
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_LoadAllContent)->Unit(benchmark::kMillisecond);

// Creating every car once (templates already loaded): what a session or the garage pays
// per car shown, with its nested wheel models.
void BM_InstantiateAllCars(benchmark::State& state) {
    Engine engine;
    Resources::root(assets());
    Worlds::loadBuildList();
    Worlds::createEmpty("BenchWorld");
    std::vector<const Template*> cars;
    for (const auto& d : Tolvane::Content::carDesigns()) cars.push_back(Resources::load<Template>("Vehicles/" + d.name));
    for (const Template* t : cars)
        if (!t) {
            state.SkipWithError("a car template is missing");
            return;
        }
    for (auto _ : state) {
        for (const Template* t : cars) GameObject::destroy(t->instantiate({0, 0, 0}, Quaternion::identity()));
        engine.runFrames(1, 0.02f); // the destroyed cars go at the end of the frame
    }
    state.counters["cars"] = static_cast<double>(cars.size());
}
BENCHMARK(BM_InstantiateAllCars)->Unit(benchmark::kMillisecond);

void BM_GenerateAllContent(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const auto& f : Tolvane::Content::generate()) bytes += f.text.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GenerateAllContent)->Unit(benchmark::kMillisecond);

} // namespace
