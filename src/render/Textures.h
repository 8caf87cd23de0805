#pragma once
// Textures made in code by name, on the CPU: tileable RGBA8 pictures that the renderer uploads
// once and multiplies with the MeshRenderer's colour. Deterministic: the same name gives the same
// pixels on every run.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace render {

struct TextureData {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // rows from v = 0 upwards
};

// None for a name we do not know.
std::optional<TextureData> MakeTexture(std::string_view name);
// Every name MakeTexture knows, for tests and the diagnostic console.
std::span<const std::string_view> TextureNames();

}  // namespace render
