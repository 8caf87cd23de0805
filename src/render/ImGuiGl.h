#pragma once
// Draws ImGui's draw data with our own GL code. ImGui's bundled OpenGL backend brings its own
// function loader, which we would then have next to libepoxy; this is the same job in one small
// program that also compiles as GLSL ES 3.00.
#include <string>

#include <epoxy/gl.h>

#include "render/GlUtil.h"

struct ImDrawData;

namespace render {

class ImGuiGl {
public:
    ImGuiGl() = default;
    ~ImGuiGl();  // the GL context must still be current
    ImGuiGl(const ImGuiGl&) = delete;
    ImGuiGl& operator=(const ImGuiGl&) = delete;

    // Builds the program and uploads the current font atlas of ImGui's IO.
    bool Init(bool es, std::string& error);
    // Uploads the font atlas again (after fonts were added).
    void UploadFonts();
    // Returns the bytes of vertices and indices sent.
    long long Draw(const ImDrawData& data, int framebufferWidth, int framebufferHeight);

    static ShaderSource Shader();

private:
    GLuint program = 0, vao = 0, vbo = 0, ibo = 0, fontTexture = 0;
    GLint uProjection = -1, uTexture = -1;
};

}  // namespace render
