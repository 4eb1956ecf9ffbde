#include "platform/engine/Layers.h"

#include <array>

#include "platform/base/Log.h"

namespace Tolvane::Platform {

namespace {
std::array<std::string, Layers::kCount>& names() {
    static std::array<std::string, Layers::kCount> n = [] {
        std::array<std::string, Layers::kCount> a;
        a[0] = "Default";
        a[1] = "TransparentFX";
        a[2] = "Ignore Raycast";
        a[4] = "Water";
        a[5] = "UI";
        return a;
    }();
    return n;
}
} // namespace

int Layers::nameToLayer(std::string_view name) {
    if (name.empty()) return -1;
    auto& n = names();
    for (int i = 0; i < kCount; ++i)
        if (n[i] == name) return i;
    return -1;
}

const std::string& Layers::layerToName(int layer) {
    static const std::string none;
    return (layer >= 0 && layer < kCount) ? names()[layer] : none;
}

void Layers::setName(int layer, std::string name) {
    if (layer < 0 || layer >= kCount) {
        Log::warning("Layer index " + std::to_string(layer) + " out of range");
        return;
    }
    names()[layer] = std::move(name);
}

std::uint32_t Layers::mask(std::initializer_list<std::string_view> list) {
    std::uint32_t m = 0;
    for (auto n : list) {
        int l = nameToLayer(n);
        if (l >= 0) m |= 1u << l;
    }
    return m;
}

} // namespace Tolvane::Platform
