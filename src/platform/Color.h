/*
 * Holds a colour as four float channels, opaque white by default, with constant-expression presets
 * and a conversion from packed hex.
 */
#pragma once

namespace engine {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    // 0xRRGGBB
    static constexpr Color Hex(unsigned rgb, float a = 1.0f)
    {
        // 0xFF8000 gives r 1, g 128/255 (about 0.502) and b 0; bits above the low 24 are masked
        // away.
        return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, a};
    }
    constexpr bool operator==(const Color&) const = default;
};

}  // namespace engine
