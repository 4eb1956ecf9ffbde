/*
 * Decodes picture files into RGBA pixels and builds textures and sprites from them, or from a
 * single fill colour. Both loadAsset() methods go through readPicture() and turn its failure into
 * a log line and a null result. The stb_image code is compiled into this file with static linkage,
 * for PNG and JPEG alone.
 */
#include "platform/ui/Sprite.h"

#include <cstring>

#include "platform/base/Log.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>

namespace Tolvane::Platform {

bool readPicture(const std::string& file, PixelData& out, std::string& error) {
    int w = 0, h = 0, channels = 0;
    // The final 4 asks for four channels whatever the picture holds, so the buffer has width *
    // height * 4 bytes; channels receives the picture's own count.
    stbi_uc* data = stbi_load(file.c_str(), &w, &h, &channels, 4);
    if (!data) {
        const char* why = stbi_failure_reason();
        error = file + ": not a readable picture (" + std::string(why && *why ? why : "corrupt or unsupported") + ")";
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    // stb_image allocated the buffer, so it is released here once the pixels are copied.
    stbi_image_free(data);
    return true;
}

namespace {

PixelData filled(int width, int height, Color fill) {
    PixelData p;
    p.width = width > 0 ? width : 0;
    p.height = height > 0 ? height : 0;
    p.rgba.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
    // The cast cuts off the fraction, so adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 =
    // 128.
    auto ch = [](float v) { return static_cast<std::uint8_t>(Mathf::clamp01(v) * 255.0f + 0.5f); };
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
        p.rgba[i] = ch(fill.r);
        p.rgba[i + 1] = ch(fill.g);
        p.rgba[i + 2] = ch(fill.b);
        p.rgba[i + 3] = ch(fill.a);
    }
    return p;
}

} // namespace

std::unique_ptr<Texture> Texture::loadAsset(const ResourceFile& file) {
    auto t = std::make_unique<Texture>();
    std::string err;
    if (!readPicture(file.filePath, t->pixels_, err)) {
        Log::error("Texture \"" + file.resourcePath + "\": " + err);
        return nullptr;
    }
    // Without a slash, find_last_of() gives npos and npos + 1 wraps to 0, so the whole path
    // becomes the name.
    t->name(file.resourcePath.substr(file.resourcePath.find_last_of('/') + 1));
    return t;
}

std::unique_ptr<Texture> Texture::create(int width, int height, Color fill) {
    auto t = std::make_unique<Texture>();
    t->pixels_ = filled(width, height, fill);
    return t;
}

std::unique_ptr<Sprite> Sprite::loadAsset(const ResourceFile& file) {
    auto s = std::make_unique<Sprite>();
    std::string err;
    if (!readPicture(file.filePath, s->pixels_, err)) {
        Log::error("Sprite \"" + file.resourcePath + "\": " + err);
        return nullptr;
    }
    s->name(file.resourcePath.substr(file.resourcePath.find_last_of('/') + 1));
    return s;
}

std::unique_ptr<Sprite> Sprite::create(int width, int height, Color fill) {
    auto s = std::make_unique<Sprite>();
    s->pixels_ = filled(width, height, fill);
    return s;
}

} // namespace Tolvane::Platform
