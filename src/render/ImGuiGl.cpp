/*
 * Puts ImGui's draw lists on screen with one shader program, one vertex array and two buffers that
 * are refilled for each list. Init must succeed before Draw: it builds the program, records the
 * vertex layout and uploads the font atlas. The atlas texture's name travels through ImGui as a
 * texture id and comes back in the draw commands, where Draw binds it. All methods need the GL
 * context to be current, and Draw sets the state it needs itself but does not restore what was
 * there before.
 */
#include "render/ImGuiGl.h"

#include <cstddef>
#include <cstdint>

#include <imgui.h>

namespace render {

namespace {

// The attribute locations are the numbers Init passes to glVertexAttribPointer; change them
// together. There is no version line because the shader prologue provides it.
constexpr const char* kVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
void main()
{
    vUv = aUv;
    vColor = aColor;
    gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

// The font texture reads as white with the glyph's coverage in alpha, so the product is the vertex
// colour with its alpha scaled: 0.8 at half coverage gives 0.4.
constexpr const char* kFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
layout(location = 0) out vec4 fragColor;
void main()
{
    fragColor = vColor * texture(uTexture, vUv);
}
)";

}  // namespace

ShaderSource ImGuiGl::Shader() { return {"imgui", kVertex, kFragment}; }

ImGuiGl::~ImGuiGl()
{
    // Names are zero until created, so an object that never got through Init makes no GL calls for
    // them here.
    if (fontTexture) glDeleteTextures(1, &fontTexture);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (ibo) glDeleteBuffers(1, &ibo);
    if (vao) glDeleteVertexArrays(1, &vao);
    if (program) glDeleteProgram(program);
}

bool ImGuiGl::Init(bool es, std::string& error)
{
    program = BuildProgram(Shader(), es, error);
    if (!program) return false;
    uProjection = glGetUniformLocation(program, "uProjection");
    uTexture = glGetUniformLocation(program, "uTexture");
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    // From here the vertex array records the attribute layout and the index buffer binding. The
    // GL_ARRAY_BUFFER binding itself is not part of it; each attribute remembers the buffer bound
    // when its pointer was set.
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
    glEnableVertexAttribArray(2);
    // Colours are four bytes, and GL_TRUE maps 0 to 255 onto 0.0 to 1.0 for the shader.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                          reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
    glBindVertexArray(0);
    UploadFonts();
    const std::string glErrors = TakeGlErrors();
    if (!glErrors.empty()) {
        error = "setting up the UI renderer raised " + glErrors;
        return false;
    }
    return true;
}

void ImGuiGl::UploadFonts()
{
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // One byte a texel, spread to white-with-alpha by the swizzle: the atlas of our baked sizes is
    // large, and four bytes a texel would cost four times the memory for the same picture.
    io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    // A repeated upload reuses the texture name, so ids already handed to ImGui stay valid.
    if (!fontTexture) glGenTextures(1, &fontTexture);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows of one-byte texels are packed. With GL's default alignment of 4, a row 510 wide would
    // be read as 512 bytes and the picture would slant.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    // Set channel by channel, because ES 3.0 lacks the desktop parameter that takes all four at
    // once.
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, swizzle[0]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, swizzle[1]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, swizzle[2]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, swizzle[3]);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(fontTexture)));
    // The CPU copy is no longer needed once the GPU has it.
    io.Fonts->ClearTexData();
}

long long ImGuiGl::Draw(const ImDrawData& data, int framebufferWidth, int framebufferHeight)
{
    // A minimised window can have no pixels; returning here also keeps the projection from
    // dividing by a zero display size.
    if (framebufferWidth <= 0 || framebufferHeight <= 0 || data.CmdListsCount == 0) return 0;
    long long bytes = 0;
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Colour blends by source alpha as usual. Alpha uses GL_ONE for the source, so the target
    // accumulates coverage: 0.5 drawn over 0 leaves 0.5, not 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    glViewport(0, 0, framebufferWidth, framebufferHeight);

    const float l = data.DisplayPos.x, r = data.DisplayPos.x + data.DisplaySize.x;
    const float t = data.DisplayPos.y, b = data.DisplayPos.y + data.DisplaySize.y;
    // Column by column, as GL expects. It maps the display's left and right edges to -1 and 1 and
    // its top to +1, since ImGui's y grows downwards: on a display 800 wide starting at 0, x 400
    // lands on 0.
    const float projection[16] = {
        2.0f / (r - l), 0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, -1, 0, (r + l) / (l - r), (t + b) / (b - t), 0, 1,
    };
    glUseProgram(program);
    glUniformMatrix4fv(uProjection, 1, GL_FALSE, projection);
    glUniform1i(uTexture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);

    const ImVec2 clipOffset = data.DisplayPos;
    const ImVec2 clipScale = data.FramebufferScale;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList* list = data.CmdLists[n];
        // New storage for each list, so the driver need not wait for draws still reading the
        // previous contents.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->VtxBuffer.Size) * sizeof(ImDrawVert),
                     list->VtxBuffer.Data, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->IdxBuffer.Size) * sizeof(ImDrawIdx),
                     list->IdxBuffer.Data, GL_STREAM_DRAW);
        bytes += static_cast<long long>(list->VtxBuffer.Size) * static_cast<long long>(sizeof(ImDrawVert)) +
                 static_cast<long long>(list->IdxBuffer.Size) * static_cast<long long>(sizeof(ImDrawIdx));
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                // ImDrawCallback_ResetRenderState is a marker value, not a function, and calling
                // it would crash.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
                continue;
            }
            // Clip rects come in display coordinates; subtracting the display position and
            // multiplying by the framebuffer scale gives pixels.
            const float x0 = (cmd.ClipRect.x - clipOffset.x) * clipScale.x;
            const float y0 = (cmd.ClipRect.y - clipOffset.y) * clipScale.y;
            const float x1 = (cmd.ClipRect.z - clipOffset.x) * clipScale.x;
            const float y1 = (cmd.ClipRect.w - clipOffset.y) * clipScale.y;
            // glScissor raises an error on a negative size, so empty and inverted rects are
            // dropped first.
            if (x1 <= x0 || y1 <= y0) continue;
            // GL counts scissor rows from the bottom: with 600 rows, a rect from y 50 to 100
            // starts at row 500.
            glScissor(static_cast<GLint>(x0), static_cast<GLint>(static_cast<float>(framebufferHeight) - y1),
                      static_cast<GLsizei>(x1 - x0), static_cast<GLsizei>(y1 - y0));
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(cmd.GetTexID())));
            // We do not claim ImGuiBackendFlags_RendererHasVtxOffset (ES 3.0 has no base vertex), so
            // ImGui keeps every list within 16-bit indices and VtxOffset stays 0.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                           sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<std::uintptr_t>(cmd.IdxOffset * sizeof(ImDrawIdx))));
        }
    }
    glBindVertexArray(0);
    // A scissor left on would also cut the next glClear. Depth test and face culling stay off, so
    // a later pass that wants them has to turn them on.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glUseProgram(0);
    return bytes;
}

}  // namespace render
