#pragma once
// Draws the scene's TextMeshes (signs, destination boards) as quads in the world, glyphs cut from
// the UI's font atlas, so every line of every sign goes out in one draw with one texture. Lines
// facing away from the camera or too small to read are left out before anything is built. The
// size baked for each line is picked from its height on screen, so a sign far off does not shimmer
// and one close up does not blur.
#include <cstdint>
#include <string>
#include <vector>

#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include "render/GlUtil.h"
#include "render/SceneGather.h"

struct ImFont;

namespace render {

struct WorldTextVertex {
    float x, y, z;
    float u, v;
    std::uint32_t color;  // RGBA bytes
};

class WorldText {
public:
    WorldText() = default;
    ~WorldText();  // the GL context must still be current
    WorldText(const WorldText&) = delete;
    WorldText& operator=(const WorldText&) = delete;

    bool Init(bool es, std::string& error);
    // Into the bound framebuffer, depth tested against what is drawn, writing no depth. Returns the
    // lines drawn. Needs ImGui's font atlas on the GPU; without it, draws nothing.
    int Draw(const SceneGather& gather, const glm::mat4& viewProjection, int height);

    // The quads of the lines the gathered camera sees, for a picture `height` pixels tall (no GL).
    int Build(const SceneGather& gather, int height);
    const std::vector<WorldTextVertex>& vertices() const { return staged; }

    static ShaderSource Shader();

private:
    void AddLine(const engine::TextMesh& text, const WorldPlacement& at, float pixelHeight);
    void AddQuad(const glm::vec3 corners[4], const glm::vec2& uv0, const glm::vec2& uv1, std::uint32_t color);

    GLuint program = 0, vao = 0, vbo = 0, ibo = 0;
    GLint uViewProjection = -1, uTexture = -1;
    size_t quadCapacity = 0;
    std::vector<WorldTextVertex> staged;
};

}  // namespace render
