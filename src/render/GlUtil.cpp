/*
 * Builds shader programs, drains the GL error queue and keeps an off-screen frame buffer at a
 * wanted size. BuildProgram sends both stages through Compile, which puts ShaderPrologue ahead of
 * each body, so one source serves desktop GL and ES. Failures come back as 0 or false with a
 * message in the caller's error string, which success leaves untouched. Everything except
 * ShaderPrologue needs the GL context current, including the destructor of a RenderTarget that was
 * allocated.
 */
#include "render/GlUtil.h"

#include <vector>

namespace render {

// GLSL wants the version line ahead of all other code, so shader bodies must not bring their own.
std::string ShaderPrologue(bool es)
{
    // Precision statements are required in ES fragment shaders (sampler2DShadow has no default) and
    // accepted, without effect, by desktop GLSL 3.30.
    return std::string(es ? "#version 300 es\n" : "#version 330 core\n") +
           "precision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";
}

namespace {
GLuint Compile(GLenum stage, std::string_view body, bool es, std::string_view name, std::string& error)
{
    // The copy also ends the text with a null, which a string_view doesn't promise and
    // glShaderSource needs when given no lengths.
    const std::string text = ShaderPrologue(es) + std::string(body);
    const char* src = text.c_str();
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &src, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The reported length includes the closing null and is 0 when there is no log; one zeroed
        // char then still makes log.data() a valid empty string.
        std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1));
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader '" + std::string(name) +
                "' (" + (es ? "GLSL ES 3.00" : "GLSL 3.30") + ") does not compile: " + log.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}
}  // namespace

GLuint BuildProgram(const ShaderSource& source, bool es, std::string& error)
{
    const GLuint vs = Compile(GL_VERTEX_SHADER, source.vertex, es, source.name, error);
    if (!vs) return 0;
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, source.fragment, es, source.name, error);
    if (!fs) {
        // The vertex shader has already compiled, so it must be freed here or it would leak.
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // GL only marks an attached shader for deletion, so both live until the program goes. Doing it
    // before the status check covers success and failure alike.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(length > 1 ? length : 1));
        glGetProgramInfoLog(program, length, nullptr, log.data());
        error = "shader program '" + std::string(source.name) + "' does not link: " + log.data();
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

std::string TakeGlErrors()
{
    std::string out;
    // Each glGetError call returns and clears one flag. The cap ends the loop even if the driver
    // keeps reporting errors, as it can without a usable context.
    for (int i = 0; i < 16; ++i) {
        const GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        if (!out.empty()) out += ", ";
        switch (e) {
        case GL_INVALID_ENUM: out += "GL_INVALID_ENUM"; break;
        case GL_INVALID_VALUE: out += "GL_INVALID_VALUE"; break;
        case GL_INVALID_OPERATION: out += "GL_INVALID_OPERATION"; break;
        case GL_INVALID_FRAMEBUFFER_OPERATION: out += "GL_INVALID_FRAMEBUFFER_OPERATION"; break;
        case GL_OUT_OF_MEMORY: out += "GL_OUT_OF_MEMORY"; break;
        default: out += "GL error " + std::to_string(e);
        }
    }
    return out;
}

// The names are 0 until the first Ensure, so an unused target makes no GL calls.
RenderTarget::~RenderTarget()
{
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (color) glDeleteRenderbuffers(1, &color);
    if (depth) glDeleteRenderbuffers(1, &depth);
}

bool RenderTarget::Ensure(int width, int height, std::string& error)
{
    if (fbo && w == width && h == height) return true;
    // The three names are created together, so fbo stands for all of them. A resize keeps them and
    // only replaces the storage.
    if (!fbo) {
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &color);
        glGenRenderbuffers(1, &depth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // A reallocation leaves the default frame buffer bound, while the early return above changes
    // no binding, so callers must bind the target themselves either way.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    w = width;
    h = height;
    if (!complete) error = "a " + std::to_string(width) + "x" + std::to_string(height) + " frame buffer is incomplete";
    return complete;
}

}  // namespace render
