#pragma once
// Pictures used by the UI: textures and sprites, loaded by resource path from PNG
// (or JPEG) files under the assets folder: "Sprites/Worlds/UrgburgCity" is the file
// "<assets>/Sprites/Worlds/UrgburgCity.png". A missing or unreadable file yields none
// with a log line. The pixels are kept (RGBA, 8 bits a channel, first row at the top)
// for the renderer of the windowed front-end.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Resources.h"

namespace Tolvane::Platform {

struct PixelData {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4
};

// Reads a PNG or JPEG file; false with a message when it cannot.
bool readPicture(const std::string& file, PixelData& out, std::string& error);

class Texture : public Asset {
public:
    using AssetFamily = Texture;
    static inline const std::vector<std::string> kExtensions{".png", ".jpg", ".jpeg"};
    static std::unique_ptr<Texture> loadAsset(const ResourceFile& file);
    // A texture made at run time (not cached by Resources; the caller owns it).
    static std::unique_ptr<Texture> create(int width, int height, Color fill = Color::white());

    int width() const { return pixels_.width; }
    int height() const { return pixels_.height; }
    const PixelData& pixels() const { return pixels_; }

protected:
    PixelData pixels_;
};

class Sprite : public Asset {
public:
    using AssetFamily = Sprite;
    static inline const std::vector<std::string> kExtensions{".png", ".jpg", ".jpeg"};
    static std::unique_ptr<Sprite> loadAsset(const ResourceFile& file);
    static std::unique_ptr<Sprite> create(int width, int height, Color fill = Color::white());

    int width() const { return pixels_.width; }
    int height() const { return pixels_.height; }
    // Width over height (1 for an empty sprite).
    float aspect() const { return pixels_.height > 0 ? static_cast<float>(pixels_.width) / pixels_.height : 1.0f; }
    Vector2 pivot() const { return pivot_; }
    const PixelData& pixels() const { return pixels_; }

    // Missing sprites in screen files leave the field empty with a warning instead of
    // failing the whole file.
    static constexpr bool kOptionalReference = true;

private:
    PixelData pixels_;
    Vector2 pivot_{0.5f, 0.5f};
};

} // namespace Tolvane::Platform
