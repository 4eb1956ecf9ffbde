#pragma once
// The 32 object layers with their names ("Default" is 0), and layer masks.

#include <cstdint>
#include <string>
#include <string_view>

namespace Tolvane::Platform {

class Layers {
public:
    static constexpr int kCount = 32;
    // -1 for an unknown name.
    static int nameToLayer(std::string_view name);
    static const std::string& layerToName(int layer);
    static void setName(int layer, std::string name);
    // A mask with the bits of the named layers.
    static std::uint32_t mask(std::initializer_list<std::string_view> names);
    static constexpr std::uint32_t everything() { return 0xFFFFFFFFu; }
};

} // namespace Tolvane::Platform
