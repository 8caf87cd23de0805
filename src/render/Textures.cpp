/*
 * Computes small pictures from formulas instead of loading them. MakeTexture looks a name up in a
 * table, calls that entry's shade function once per texel with u and v between 0 and 1, and packs
 * the colours into RGBA bytes. The shade functions build their patterns from shared helpers:
 * hashed noise for variation and soft-edged bands for lines. Nothing depends on state or time, so
 * a name gives the same picture on every call.
 */
#include "render/Textures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace render {

namespace {

// Texels per side; Band's edge width and Asphalt's specks depend on it too.
constexpr int kSize = 256;

struct Rgb {
    float r, g, b;
};
Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb Scale(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
Rgb Hex(unsigned rgb) { return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f}; }

// Unsigned arithmetic wraps by definition, so the overflow in these products is harmless and
// repeatable.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed)
{
    std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
// Keeps 24 bits, which a float holds exactly, and divides by their maximum, so both 0 and 1 can
// occur.
float Rand(std::uint32_t x, std::uint32_t y, std::uint32_t seed) { return static_cast<float>(Hash(x, y, seed) & 0xffffff) / 16777215.0f; }

// Value noise on a lattice of `cells` per tile, wrapped so the picture tiles seamlessly.
float Noise(float u, float v, int cells, std::uint32_t seed)
{
    const float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    auto at = [&](int ix, int iy) {
        // The double modulo also handles negatives: with 8 cells, index 8 becomes 0 and -1 becomes
        // 7, so opposite edges share lattice values.
        const auto wx = static_cast<std::uint32_t>(((ix % cells) + cells) % cells);
        const auto wy = static_cast<std::uint32_t>(((iy % cells) + cells) % cells);
        return Rand(wx, wy, seed);
    };
    // Smoothstep flattens the slope at lattice points, which hides the grid; 0.25 becomes about
    // 0.156.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}
float Fbm(float u, float v, std::uint32_t seed)
{
    // The weights sum to 1, so the result stays within 0 to 1; each layer has its own seed so that
    // their patterns differ.
    return 0.5f * Noise(u, v, 8, seed) + 0.3f * Noise(u, v, 16, seed + 1) + 0.2f * Noise(u, v, 64, seed + 2);
}

// Distance-free band test with a soft edge one texel wide, so lines stay crisp but not jagged.
float Band(float t, float from, float to)
{
    const float e = 1.0f / kSize;
    // A t exactly on a limit gives 0.5, and half an edge width further in gives 1.
    return std::clamp((t - from) / e + 0.5f, 0.0f, 1.0f) * std::clamp((to - t) / e + 0.5f, 0.0f, 1.0f);
}

Rgb Asphalt(float u, float v)
{
    const float n = Fbm(u, v, 11);
    // At texel centres the casts give the texel's own indices, so about 3% of single texels are
    // brightened.
    const float speck = Rand(static_cast<std::uint32_t>(u * kSize), static_cast<std::uint32_t>(v * kSize), 12) > 0.97f ? 0.08f : 0;
    return Scale(Hex(0x4a4d52), 0.85f + 0.3f * n + speck);
}

Rgb Road(float u, float v)
{
    Rgb c = Asphalt(u, v);
    const Rgb white = Hex(0xeeeeea);
    // Solid edge lines, a dashed centre line along v (the road's length).
    const float edge = std::max(Band(u, 0.04f, 0.07f), Band(u, 0.93f, 0.96f));
    // The dash fills the first half of v and leaves the second half as the gap, so repeated tiles
    // form an even dashed line.
    const float dash = Band(u, 0.485f, 0.515f) * Band(std::fmod(v, 1.0f), 0.0f, 0.5f);
    return Mix(c, white, std::max(edge, dash));
}

Rgb Grass(float u, float v)
{
    const float n = Fbm(u, v, 21);
    // Scaling u by 4 makes 256 lattice steps across but 64 along v, so the streaks are about one
    // texel wide and four long.
    const float blade = Noise(u * 4, v, 64, 22);
    return Mix(Hex(0x3f7a2e), Hex(0x6aa84a), 0.6f * n + 0.4f * blade);
}

Rgb Brick(float u, float v)
{
    constexpr int rows = 8, perRow = 4;
    const float rowF = v * rows;
    const int row = static_cast<int>(rowF);
    // Odd rows shift by half a brick. In such a row u = 0.9 gives 4.1, column 4, which wraps to 0
    // for the tone, so a brick cut by the tile's edge matches its other half.
    const float shifted = u * perRow + (row % 2 ? 0.5f : 0.0f);
    const int col = static_cast<int>(std::floor(shifted));
    const float fu = shifted - static_cast<float>(col), fv = rowF - static_cast<float>(row);
    // A brick is 64 by 32 texels, so 0.035 across and 0.07 up both come to about 2.2 texels, and
    // joints look equally thick in both directions.
    const float mortar = 1.0f - Band(fu, 0.035f, 0.965f) * Band(fv, 0.07f, 0.93f);
    const float tone = Rand(static_cast<std::uint32_t>((col % perRow + perRow) % perRow), static_cast<std::uint32_t>(row), 31);
    const Rgb brick = Scale(Mix(Hex(0x9c4a32), Hex(0xb8623f), tone), 0.9f + 0.2f * Noise(u, v, 32, 32));
    return Mix(brick, Hex(0xc9c2b5), mortar);
}

Rgb Windows(float u, float v)
{
    constexpr int cells = 4;
    const int cx = static_cast<int>(u * cells), cy = static_cast<int>(v * cells);
    const float fu = u * cells - static_cast<float>(cx), fv = v * cells - static_cast<float>(cy);
    const Rgb wall = Scale(Hex(0xe6dccb), 0.92f + 0.1f * Noise(u, v, 16, 41));
    const float glass = Band(fu, 0.18f, 0.82f) * Band(fv, 0.22f, 0.86f);
    // Subtracting the glass from a slightly larger rectangle leaves only the ring around it.
    const float frame = Band(fu, 0.14f, 0.86f) * Band(fv, 0.18f, 0.9f) - glass;
    // Hashing the cell gives the whole pane one answer; roughly one in five is lit.
    const bool lit = Rand(static_cast<std::uint32_t>(cx), static_cast<std::uint32_t>(cy), 42) > 0.8f;
    const Rgb pane = lit ? Hex(0xf3d98a) : Mix(Hex(0x2c3e55), Hex(0x7d9bb8), fv * 0.8f);
    return Mix(Mix(wall, Hex(0x8a8278), std::max(frame, 0.0f)), pane, glass);
}

// Concrete kerb stones or paving slabs: four blocks a tile along u, two along v, each a slightly
// different grey, with darker joints. Kerbs run u along their length; pavements tile it both ways.
Rgb Kerb(float u, float v)
{
    const int bu = static_cast<int>(u * 4), bv = static_cast<int>(v * 2);
    const float fu = u * 4 - static_cast<float>(bu), fv = v * 2 - static_cast<float>(bv);
    const float tone = 0.9f + 0.1f * Rand(static_cast<std::uint32_t>(bu), static_cast<std::uint32_t>(bv), 77);
    const Rgb base = Scale(Hex(0xdedad2), tone * (0.94f + 0.08f * Noise(u, v, 32, 78)));
    // Blocks are 64 by 128 texels, so these margins leave about one texel of joint on each side.
    const float inside = Band(fu, 0.015f, 0.985f) * Band(fv, 0.01f, 0.99f);
    return Mix(Hex(0x8c8780), base, inside);
}

Rgb Checker(float u, float v)
{
    // Eight squares a side is an even number, so the alternation carries on across tile borders.
    const int cx = static_cast<int>(u * 8), cy = static_cast<int>(v * 8);
    return (cx + cy) % 2 ? Hex(0x111111) : Hex(0xf5f5f5);
}

Rgb Sidewalk(float u, float v)
{
    const float fu = std::fmod(u * 4, 1.0f), fv = std::fmod(v * 4, 1.0f);
    // The joint is 1 outside either band, and darkens the slab by 35% below.
    const float joint = 1.0f - Band(fu, 0.03f, 0.97f) * Band(fv, 0.03f, 0.97f);
    return Scale(Hex(0xb9b6ae), (0.9f + 0.15f * Fbm(u, v, 51)) * (1.0f - 0.35f * joint));
}

Rgb Crossing(float u, float v)
{
    // Zebra stripes across u, on asphalt.
    const float stripe = Band(std::fmod(u * 6, 1.0f), 0.25f, 0.75f);
    return Mix(Asphalt(u, v), Hex(0xf0f0ec), stripe);
}

Rgb Roof(float u, float v)
{
    const float rowF = v * 10;
    const float fv = rowF - std::floor(rowF);
    // Each of the ten rows brightens along v and then drops back sharply, which reads as
    // overlapping courses.
    return Scale(Hex(0x8e3b2c), 0.7f + 0.3f * fv + 0.1f * Noise(u, v, 32, 61));
}

Rgb Dirt(float u, float v) { return Mix(Hex(0x6b5233), Hex(0x9a7b52), Fbm(u, v, 71)); }

Rgb Water(float u, float v)
{
    // Different stretches in u and v keep the two layers from lining up; the weights sum to 1.
    const float n = Noise(u, v * 2, 8, 81) * 0.6f + Noise(u * 3, v, 32, 82) * 0.4f;
    return Mix(Hex(0x1f4e79), Hex(0x4f8fc0), n);
}

struct Entry {
    std::string_view name;
    Rgb (*shade)(float, float);
};
constexpr std::array kTextures{
    Entry{"road", Road},         Entry{"grass", Grass},       Entry{"asphalt", Asphalt},
    Entry{"brick", Brick},       Entry{"windows", Windows},   Entry{"kerb", Kerb},
    Entry{"checker", Checker},   Entry{"sidewalk", Sidewalk}, Entry{"crossing", Crossing},
    Entry{"roof", Roof},         Entry{"dirt", Dirt},         Entry{"water", Water},
};
// Built from the table at compile time, so names and entries cannot drift apart, and static
// storage keeps the span from TextureNames valid.
constexpr std::array<std::string_view, kTextures.size()> kNames = [] {
    std::array<std::string_view, kTextures.size()> names{};
    for (size_t i = 0; i < kTextures.size(); ++i) names[i] = kTextures[i].name;
    return names;
}();

std::uint8_t ToByte(float c) { return static_cast<std::uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

std::span<const std::string_view> TextureNames() { return kNames; }

// An unknown name gives nullopt.
std::optional<TextureData> MakeTexture(std::string_view name)
{
    const auto it = std::find_if(kTextures.begin(), kTextures.end(), [&](const Entry& e) { return e.name == name; });
    if (it == kTextures.end()) return std::nullopt;
    TextureData t;
    t.width = t.height = kSize;
    t.rgba.resize(static_cast<size_t>(kSize * kSize * 4));
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Sampling at centres keeps u and v strictly below 1 (at most about 0.998), so casts
            // such as u * cells never yield an index past the last cell.
            const float u = (static_cast<float>(x) + 0.5f) / kSize, v = (static_cast<float>(y) + 0.5f) / kSize;
            const Rgb c = it->shade(u, v);
            std::uint8_t* p = &t.rgba[static_cast<size_t>((y * kSize + x) * 4)];
            p[0] = ToByte(c.r);
            p[1] = ToByte(c.g);
            p[2] = ToByte(c.b);
            p[3] = 255;
        }
    return t;
}

}  // namespace render
