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

}  // namespace render
