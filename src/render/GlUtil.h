#pragma once
// Small OpenGL helpers: shader programs, error checks. Our shaders are written once in the common
// subset of GLSL 3.30 core and GLSL ES 3.00; only the version line differs.
#include <string>
#include <string_view>

#include <epoxy/gl.h>

namespace render {

struct ShaderSource {
    std::string_view name;
    std::string_view vertex;
    std::string_view fragment;
};

// The first lines of every shader for a desktop core (es false) or an ES 3.0 context.
std::string ShaderPrologue(bool es);

// Compiles and links; 0 and a message naming the shader and the compiler's log on failure.
GLuint BuildProgram(const ShaderSource& source, bool es, std::string& error);

// The GL errors raised since the last call, as text ("" when none).
std::string TakeGlErrors();

// A framebuffer with an RGBA8 colour and a 24-bit depth buffer, made on first use and remade when
// the size changes. The GL context must be current when it is used and when it is destroyed.
class RenderTarget {
public:
    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // False, with the reason, when the driver refuses the framebuffer at this size.
    bool Ensure(int width, int height, std::string& error);
    GLuint framebuffer() const { return fbo; }
    int width() const { return w; }
    int height() const { return h; }

private:
    GLuint fbo = 0, color = 0, depth = 0;
    int w = 0, h = 0;
};

}  // namespace render
