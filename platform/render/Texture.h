#pragma once
// Pictures for materials and widgets, in RGBA8, first row at the top.
// TextureLibrary loads "Textures/Asphalt" from "<assets>/Textures/Asphalt.png" (or
// .jpg, .tga, .bmp) with stb_image; a missing or unreadable picture gives a magenta
// and black checker board, with one log line per path.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Tolvane::Platform {

struct TextureData {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width * height * 4
    bool repeat = true;               // tile (materials) or clamp (widgets, glyphs)
    bool filter = true;               // linear or nearest
    bool alphaOnly = false;           // one channel (glyph atlases): pixels holds width * height bytes
    std::uint32_t deviceId = 0;
    std::uint32_t version = 1;
};
using SharedTexture = std::shared_ptr<TextureData>;

class TextureLibrary {
public:
    static SharedTexture get(std::string_view resourcePath);
    static SharedTexture placeholder();
    static bool isPlaceholder(const SharedTexture& t) { return t == placeholder(); }
    // Decodes an image file in memory (PNG, JPEG ...); none when it is not one.
    static SharedTexture decode(const std::uint8_t* bytes, std::size_t size);
    // A 1 x 1 white picture (untextured widgets).
    static SharedTexture white();
    static void clear();
};

} // namespace Tolvane::Platform
