/*
 * Finds pictures by resource path, decodes them to RGBA8 and shares one instance of each through a
 * cache. get() looks in the cache first, then has Resources locate the file, reads it whole and
 * passes the bytes to decode(). When the file is missing or does not decode, the shared
 * placeholder goes into the cache in its place. The cache, the reported paths and the two built-in
 * pictures live in one state object, created on first use.
 */
#include "platform/render/Texture.h"

#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "platform/base/Log.h"
#include "platform/engine/Resources.h"

// The image decoder is compiled here with internal linkage only, so that another
// part of the program may use its own copy.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO_FAILURE_STRINGS
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace Tolvane::Platform {

namespace {

struct State {
    std::map<std::string, SharedTexture, std::less<>> cache;
    std::set<std::string, std::less<>> reported;
    SharedTexture placeholder, white;
};
State& st() {
    static State s;
    return s;
}

const std::vector<std::string> kImageExtensions{".png", ".jpg", ".jpeg", ".tga", ".bmp"};

} // namespace

SharedTexture TextureLibrary::decode(const std::uint8_t* bytes, std::size_t size) {
    // The 256 MiB limit also keeps the size within int, which the cast below needs.
    if (!bytes || size == 0 || size > 256u * 1024u * 1024u) return nullptr;
    int w = 0, h = 0, n = 0;
    // Asking for 4 channels makes stb_image expand grey and RGB pictures to RGBA; n only receives
    // the channel count of the file.
    stbi_uc* px = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &n, 4);
    if (!px) return nullptr;
    auto t = std::make_shared<TextureData>();
    t->width = w;
    t->height = h;
    t->pixels.assign(px, px + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(px);
    return t;
}

SharedTexture TextureLibrary::placeholder() {
    auto& s = st();
    if (!s.placeholder) {
        auto t = std::make_shared<TextureData>();
        t->width = t->height = 8;
        t->filter = false;
        t->pixels.resize(8 * 8 * 4);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Squares are two pixels wide: x = 0, y = 0 sums to 0 and gives magenta, x = 2, y
                // = 0 sums to 1 and gives black.
                bool m = ((x / 2) + (y / 2)) % 2 == 0;
                std::uint8_t* p = &t->pixels[(y * 8 + x) * 4];
                p[0] = m ? 255 : 0, p[1] = 0, p[2] = m ? 255 : 0, p[3] = 255;
            }
        s.placeholder = t;
    }
    return s.placeholder;
}

SharedTexture TextureLibrary::white() {
    auto& s = st();
    if (!s.white) {
        auto t = std::make_shared<TextureData>();
        t->width = t->height = 1;
        t->repeat = false;
        t->pixels = {255, 255, 255, 255};
        s.white = t;
    }
    return s.white;
}

SharedTexture TextureLibrary::get(std::string_view path) {
    auto& s = st();
    if (auto it = s.cache.find(path); it != s.cache.end()) return it->second;
    SharedTexture t;
    if (auto file = Resources::locate(path, kImageExtensions)) {
        std::ifstream in(file->filePath, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        t = decode(bytes.data(), bytes.size());
        if (!t && s.reported.insert(std::string(path)).second)
            Log::warning("Texture \"" + std::string(path) + "\" is not a readable picture; drawing a placeholder");
    } else if (s.reported.insert(std::string(path)).second) {
        Log::warning("Texture \"" + std::string(path) + "\" not found; drawing a placeholder");
    }
    if (!t) t = placeholder();
    // Failures are cached too, so a path that gave the placeholder is not read from disk again
    // until clear().
    s.cache.emplace(std::string(path), t);
    return t;
}

// The placeholder is kept, because isPlaceholder() compares pointers and textures handed out
// earlier must still match it.
void TextureLibrary::clear() {
    auto& s = st();
    s.cache.clear();
    s.reported.clear();
}

} // namespace Tolvane::Platform
