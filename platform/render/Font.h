#pragma once
// Text for the interface: TrueType fonts rasterised with stb_truetype into one glyph
// atlas per pixel size (printable ASCII and Latin-1). The fonts are found in a folder
// named by the stored setting "font_folder" (default: the DejaVu fonts of the Debian
// package fonts-dejavu-core). A missing or unreadable font file is reported once and
// text is then drawn with a built-in block font, so that it stays visible. Characters
// outside ASCII, Latin-1, general punctuation and the euro sign are drawn as "?".

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/Texture.h"

namespace Tolvane::Platform {

class Font {
public:
    static constexpr const char* kFolderKey = "font_folder";
    static constexpr const char* kDefaultFolder = "/usr/share/fonts/truetype/dejavu";
    static constexpr const char* kDefaultFile = "DejaVuSans.ttf";
    static std::string folder();

    // A font file of the folder, loaded once.
    static Font& get(const std::string& file = kDefaultFile);
    // Forgets the loaded fonts (after the folder setting changed).
    static void clear();

    bool loaded() const { return loaded_; }
    const std::string& file() const { return file_; }

    struct Quad {
        float x0, y0, x1, y1; // pixels, y down
        float u0, v0, u1, v1;
    };
    struct Layout {
        std::vector<Quad> quads;
        SharedTexture texture; // the glyph atlas; none: solid quads (the block font)
        float width = 0;       // widest line
        float height = 0;      // all lines
        float lineHeight = 0;
        float caretX = 0, caretY = 0; // top of the line after the last character
        int lines = 0;
    };
    // Lays out UTF-8 text at `pixels` size from (0, 0) downwards, wrapping words at
    // `maxWidth` (0: no wrapping) and aligning each line within it by `align`
    // (0 left, 0.5 centre, 1 right).
    void layout(std::string_view text, float pixels, float maxWidth, float align, Layout& out);
    float lineHeight(float pixels);

    ~Font();

private:
    struct Atlas;
    explicit Font(std::string file);
    Atlas& atlas(int pixels);
    float advance(int codepoint, int next, float pixels);
    void glyph(int codepoint, float pixels, float& x, float y, Layout& out);

    std::string file_;
    bool loaded_ = false;
    std::vector<unsigned char> ttf_;
    struct Info;
    std::unique_ptr<Info> info_;
    std::map<int, std::unique_ptr<Atlas>> atlases_;
};

// UTF-8 to code points; malformed bytes become U+FFFD.
std::vector<int> decodeUtf8(std::string_view text);

} // namespace Tolvane::Platform
