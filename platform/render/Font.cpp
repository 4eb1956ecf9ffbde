/*
 * Turns UTF-8 text into textured quads for the interface. Font::layout decodes the text, breaks it
 * into lines by adding up advances, then places the glyphs line by line. Measuring and placing
 * take their numbers from the same atlas, rasterised on first use of a whole pixel size, so the
 * measured width matches what is drawn. When the file could not be loaded, lineHeight, advance and
 * glyph branch to the block font instead. Fonts stay in one registry until Font::clear, which ends
 * the life of the references Font::get gave out.
 */
#include "platform/render/Font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/base/Log.h"
#include "platform/store/StoredSettings.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STBRP_STATIC
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#include <stb/stb_easy_font.h>
#pragma GCC diagnostic pop

namespace Tolvane::Platform {

namespace {

// The characters in every atlas: printable ASCII, Latin-1, general punctuation
// (dashes, quotes, bullet, ellipsis) and the euro sign.
struct CharRange {
    int first, count;
};
// The order counts: an atlas stores its glyphs range after range, and glyphIndex computes
// positions from the same table.
constexpr CharRange kRanges[] = {{32, 95}, {160, 96}, {0x2010, 24}, {0x20AC, 1}};
// Sizes Atlas::chars and must equal the sum of the counts above, or packing writes past the array.
constexpr int kGlyphCount = 95 + 96 + 24 + 1;
constexpr float kBlockFontHeight = 12.0f;           // the block font's cell, in its own pixels

std::map<std::string, std::unique_ptr<Font>>& fonts() {
    static std::map<std::string, std::unique_ptr<Font>> f;
    return f;
}

// Position of a code point in Atlas::chars. U+00E9 (233) gives 95 + 233 - 160 = 168; the euro sign
// takes the last place, 215. Others fall back to the question mark at 31.
int glyphIndex(int cp) {
    int base = 0;
    for (const CharRange& r : kRanges) {
        if (cp >= r.first && cp < r.first + r.count) return base + cp - r.first;
        base += r.count;
    }
    return '?' - 32;
}

} // namespace

std::vector<int> decodeUtf8(std::string_view s) {
    std::vector<int> out;
    // A code point takes at least one byte, so this is enough room.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The leading bits give the length of the sequence; a stray continuation byte matches none
        // and gets 0.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The shifted mask strips the length bits: 0x1F, 0x0F or 0x07 for two, three or four
        // bytes. C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        int cp = len == 1 ? c : c & (0x7F >> len);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Skips the lead byte alone, so a valid character right after a broken sequence is
            // still decoded.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

struct Font::Info {
    stbtt_fontinfo font;
};

struct Font::Atlas {
    int pixels = 0;
    SharedTexture texture;
    stbtt_packedchar chars[kGlyphCount];
    float ascent = 0, descent = 0, gap = 0;
};

std::string Font::folder() {
    std::string f = StoredSettings::isOpen() ? StoredSettings::getString(kFolderKey, kDefaultFolder) : kDefaultFolder;
    // A setting stored as an empty string counts as unset.
    return f.empty() ? std::string(kDefaultFolder) : f;
}

Font& Font::get(const std::string& file) {
    auto& f = fonts();
    auto it = f.find(file);
    // Fonts that failed to load are kept as well, so the file is not tried again on every call.
    // Each font has its own allocation, so references survive later insertions.
    if (it == f.end()) it = f.emplace(file, std::unique_ptr<Font>(new Font(file))).first;
    return *it->second;
}

void Font::clear() { fonts().clear(); }

Font::Font(std::string file) : file_(std::move(file)), info_(std::make_unique<Info>()) {
    std::string path = folder() + "/" + file_;
    std::ifstream in(path, std::ios::binary);
    if (in) ttf_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (ttf_.empty()) {
        Log::warning("Font " + path + " not found; drawing text with the built-in block font");
        return;
    }
    int offset = stbtt_GetFontOffsetForIndex(ttf_.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info_->font, ttf_.data(), offset)) {
        Log::warning("Font " + path + " is not a TrueType font; drawing text with the built-in block font");
        // An empty ttf_ and loaded_ left false keep atlas from being reached. For a good font ttf_
        // must stay unchanged, as stb_truetype reads from it through info_.
        ttf_.clear();
        return;
    }
    loaded_ = true;
}

Font::~Font() = default;

// Callers clamp px to 4..200.
Font::Atlas& Font::atlas(int px) {
    auto it = atlases_.find(px);
    if (it != atlases_.end()) return *it->second;
    auto a = std::make_unique<Atlas>();
    a->pixels = px;
    int side = px <= 24 ? 256 : px <= 48 ? 512 : px <= 100 ? 1024 : 2048;
    auto tex = std::make_shared<TextureData>();
    tex->alphaOnly = true;
    tex->repeat = false;
    // Tries larger squares until all glyphs fit, starting from a blank bitmap each time. At 4096
    // the result is taken as it is.
    for (;; side *= 2) {
        tex->width = tex->height = side;
        tex->pixels.assign(static_cast<std::size_t>(side) * side, 0);
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, tex->pixels.data(), side, side, 0, 1, nullptr)) break;
        // Small text is rasterised at twice the horizontal resolution, which keeps fractional pen
        // positions smooth.
        stbtt_PackSetOversampling(&pc, px < 24 ? 2 : 1, 1);
        stbtt_pack_range ranges[std::size(kRanges)] = {};
        int base = 0;
        for (std::size_t r = 0; r < std::size(kRanges); ++r) {
            ranges[r].font_size = static_cast<float>(px);
            ranges[r].first_unicode_codepoint_in_range = kRanges[r].first;
            ranges[r].num_chars = kRanges[r].count;
            ranges[r].chardata_for_range = a->chars + base;
            base += kRanges[r].count;
        }
        int ok = stbtt_PackFontRanges(&pc, ttf_.data(), 0, ranges, static_cast<int>(std::size(kRanges)));
        stbtt_PackEnd(&pc);
        if (ok || side >= 4096) break;
    }
    a->texture = tex;
    float scale = stbtt_ScaleForPixelHeight(&info_->font, static_cast<float>(px));
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&info_->font, &asc, &desc, &gap);
    a->ascent = asc * scale;
    a->descent = desc * scale;
    a->gap = gap * scale;
    return *atlases_.emplace(px, std::move(a)).first->second;
}

float Font::lineHeight(float pixels) {
    if (!loaded_) return std::round(pixels * 1.15f);
    Atlas& a = atlas(std::clamp(static_cast<int>(std::lround(pixels)), 4, 200));
    // stb_truetype gives the descent as a negative number, so subtracting it adds to the height.
    return std::round(a.ascent - a.descent + a.gap);
}

float Font::advance(int cp, int next, float pixels) {
    if (!loaded_) {
        char s[2] = {static_cast<char>(cp >= 32 && cp < 127 ? cp : '?'), 0};
        // Scales from the block font's cell: at 24 pixels each width doubles.
        return stb_easy_font_width(s) * (pixels / kBlockFontHeight);
    }
    Atlas& a = atlas(std::clamp(static_cast<int>(std::lround(pixels)), 4, 200));
    (void)next;
    // Spacing takes no account of the following character.
    return a.chars[glyphIndex(cp)].xadvance;
}

void Font::glyph(int cp, float pixels, float& x, float y, Layout& out) {
    if (!loaded_) {
        // The block font: solid quads, scaled from its own cell size.
        char s[2] = {static_cast<char>(cp >= 32 && cp < 127 ? cp : '?'), 0};
        float k = pixels / kBlockFontHeight;
        float buf[4 * 16 * 40];
        int quads = stb_easy_font_print(0, 0, s, nullptr, buf, sizeof buf);
        const unsigned char* base = reinterpret_cast<const unsigned char*>(buf);
        for (int q = 0; q < quads; ++q) {
            // Each quad has four vertices of 16 bytes; vertices 0 and 2 are opposite corners.
            const float* v0 = reinterpret_cast<const float*>(base + (q * 4) * 16);
            const float* v2 = reinterpret_cast<const float*>(base + (q * 4 + 2) * 16);
            out.quads.push_back({x + v0[0] * k, y + (v0[1] + 1) * k, x + v2[0] * k, y + (v2[1] + 1) * k, 0, 0, 1, 1});
        }
        x += stb_easy_font_width(s) * k;
        return;
    }
    Atlas& a = atlas(std::clamp(static_cast<int>(std::lround(pixels)), 4, 200));
    stbtt_aligned_quad q;
    // stb places glyphs on the baseline, so the ascent is added to the top of the line.
    float gx = x, gy = y + a.ascent;
    stbtt_GetPackedQuad(a.chars, a.texture->width, a.texture->height, glyphIndex(cp), &gx, &gy, &q, 0);
    // Glyphs without ink produce no quad but still move the pen.
    if (q.x1 > q.x0) out.quads.push_back({q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1});
    x = gx;
}

void Font::layout(std::string_view text, float pixels, float maxWidth, float align, Layout& out) {
    out = {};
    pixels = std::clamp(pixels, 1.0f, 200.0f);
    out.lineHeight = lineHeight(pixels);
    out.texture = loaded_ ? atlas(std::clamp(static_cast<int>(std::lround(pixels)), 4, 200)).texture : nullptr;
    std::vector<int> cps = decodeUtf8(text);

    // Break into lines: explicit newlines, and words that do not fit.
    struct Line {
        std::size_t begin, end;
        float width;
    };
    std::vector<Line> lines;
    std::size_t i = 0;
    while (true) {
        // A new line has no break point yet; npos marks that.
        std::size_t begin = i, lastBreak = std::string::npos;
        float w = 0, wAtBreak = 0;
        bool ended = false;
        while (i < cps.size() && cps[i] != '\n') {
            float adv = advance(cps[i], i + 1 < cps.size() ? cps[i + 1] : 0, pixels);
            // Requiring i > begin puts at least one character on each line, so a width narrower
            // than a glyph cannot loop forever.
            if (maxWidth > 0 && w + adv > maxWidth && i > begin) {
                if (lastBreak != std::string::npos) {
                    i = lastBreak + 1; // the space goes with the break
                    w = wAtBreak;
                } // else a single long word breaks where it overflows
                ended = true;
                break;
            }
            if (cps[i] == ' ') {
                lastBreak = i;
                wAtBreak = w;
            }
            w += adv;
            ++i;
        }
        // Leaves out the space at the break. For "ab cd" at 10 per character and a width of 35,
        // the overflow comes at "d"; the line ends at index 2 with width 20 and the next begins at
        // 3.
        std::size_t end = ended && lastBreak != std::string::npos && i == lastBreak + 1 ? lastBreak : i;
        lines.push_back({begin, end, w});
        if (ended) continue;
        // A newline at the very end goes round once more and adds an empty line, which puts the
        // caret on it. Empty text also gives one line.
        if (i < cps.size() && cps[i] == '\n') {
            ++i;
            continue;
        }
        break;
    }
    float y = 0;
    for (const Line& l : lines) {
        // Shares out the room left on the line: 100 wide with 60 used and align 0.5 starts at 20.
        float x = maxWidth > 0 ? std::round((maxWidth - l.width) * std::clamp(align, 0.0f, 1.0f)) : 0;
        for (std::size_t k = l.begin; k < l.end; ++k) {
            if (cps[k] == ' ') x += advance(' ', k + 1 < l.end ? cps[k + 1] : 0, pixels);
            else glyph(cps[k], pixels, x, y, out);
        }
        out.width = std::max(out.width, l.width);
        // Overwritten for each line, so the last line's values remain.
        out.caretX = x;
        out.caretY = y;
        y += out.lineHeight;
    }
    out.lines = static_cast<int>(lines.size());
    out.height = y;
}

} // namespace Tolvane::Platform
