#include "render/WorldText.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <imgui.h>
#include <imgui_internal.h>  // ImTextCharFromUtf8: the same decoding the UI text gets

namespace render {

namespace {

constexpr const char* kVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main()
{
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

constexpr const char* kFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
layout(location = 0) out vec4 fragColor;
void main()
{
    vec4 c = vColor * texture(uTexture, vUv);
    if (c.a < 0.02) discard;
    fragColor = c;
}
)";

// Below this many pixels a line is a smudge, not words: it is not drawn at all.
constexpr float kMinPixelHeight = 3.0f;
// 16-bit indices: this many quads at most in one frame.
constexpr size_t kMaxQuads = 65536 / 4;

std::uint32_t Pack(const engine::Color& c)
{
    auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;
}

bool IsBold(const ImFont& font)
{
    return font.ConfigData && std::strstr(font.ConfigData->Name, "Bold") != nullptr;
}

// The UI's baked font nearest above the wanted pixel size (the largest when none is), in the
// wanted weight when the atlas has it.
const ImFont* PickFont(float pixels, bool bold)
{
    const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    bool haveWeight = false;
    for (const ImFont* f : atlas->Fonts) haveWeight = haveWeight || IsBold(*f) == bold;
    const ImFont* best = nullptr;
    for (const ImFont* f : atlas->Fonts) {
        if (haveWeight && IsBold(*f) != bold) continue;
        if (!best || (best->FontSize < pixels && f->FontSize > best->FontSize) ||
            (f->FontSize >= pixels && f->FontSize < best->FontSize))
            best = f;
    }
    return best;
}

}  // namespace

ShaderSource WorldText::Shader() { return {"world text", kVertex, kFragment}; }

WorldText::~WorldText()
{
    if (vbo) glDeleteBuffers(1, &vbo);
    if (ibo) glDeleteBuffers(1, &ibo);
    if (vao) glDeleteVertexArrays(1, &vao);
    if (program) glDeleteProgram(program);
}

bool WorldText::Init(bool es, std::string& error)
{
    program = BuildProgram(Shader(), es, error);
    if (!program) return false;
    uViewProjection = glGetUniformLocation(program, "uViewProjection");
    uTexture = glGetUniformLocation(program, "uTexture");
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(WorldTextVertex),
                          reinterpret_cast<void*>(offsetof(WorldTextVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(WorldTextVertex),
                          reinterpret_cast<void*>(offsetof(WorldTextVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(WorldTextVertex),
                          reinterpret_cast<void*>(offsetof(WorldTextVertex, color)));
    glBindVertexArray(0);
    return true;
}

// --- Building the quads ---

void WorldText::AddQuad(const glm::vec3 corners[4], const glm::vec2& uv0, const glm::vec2& uv1, std::uint32_t color)
{
    if (staged.size() / 4 >= kMaxQuads) return;
    // Corners: top left, top right, bottom right, bottom left, as the reader sees them.
    staged.push_back({corners[0].x, corners[0].y, corners[0].z, uv0.x, uv0.y, color});
    staged.push_back({corners[1].x, corners[1].y, corners[1].z, uv1.x, uv0.y, color});
    staged.push_back({corners[2].x, corners[2].y, corners[2].z, uv1.x, uv1.y, color});
    staged.push_back({corners[3].x, corners[3].y, corners[3].z, uv0.x, uv1.y, color});
}

void WorldText::AddLine(const engine::TextMesh& text, const WorldPlacement& at, float pixelHeight)
{
    const ImFont* font = PickFont(pixelHeight, text.bold);
    if (!font || font->FontSize <= 0) return;
    const char* begin = text.text.c_str();
    const char* end = begin + text.text.size();
    const float widthPx = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, begin, end).x;
    float metresPerPx = text.height / font->FontSize;
    if (text.maxWidth > 0 && widthPx * metresPerPx > text.maxWidth) metresPerPx = text.maxWidth / widthPx;

    // Line space to the object's space: the reader faces the object's -Z, so their right is its -X
    // and the font's downward y is its -Y. Centred on the origin.
    const glm::mat3 r = glm::mat3_cast(at.rotation);
    const float halfW = widthPx * 0.5f, halfH = font->FontSize * 0.5f;
    auto place = [&](float px, float py) {
        const glm::vec3 local((halfW - px) * metresPerPx, (halfH - py) * metresPerPx, 0.0f);
        return at.position + r * (at.scale * local);
    };

    if (text.background.a > 0.0f) {
        const float pad = text.padding / metresPerPx;
        const glm::vec3 quad[4] = {place(-pad, -pad), place(widthPx + pad, -pad), place(widthPx + pad, 2 * halfH + pad),
                                   place(-pad, 2 * halfH + pad)};
        const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
        AddQuad(quad, {white.x, white.y}, {white.x, white.y}, Pack(text.background));
    }
    const std::uint32_t color = Pack(text.color);
    float pen = 0;
    for (const char* s = begin; s < end;) {
        unsigned int c = 0;
        const int bytes = ImTextCharFromUtf8(&c, s, end);
        s += bytes > 0 ? bytes : 1;
        const ImFontGlyph* g = font->FindGlyph(static_cast<ImWchar>(c));
        if (!g) continue;
        if (g->Visible) {
            const glm::vec3 quad[4] = {place(pen + g->X0, g->Y0), place(pen + g->X1, g->Y0), place(pen + g->X1, g->Y1),
                                       place(pen + g->X0, g->Y1)};
            AddQuad(quad, {g->U0, g->V0}, {g->U1, g->V1}, color);
        }
        pen += g->AdvanceX;
    }
}

int WorldText::Build(const SceneGather& gather, int height)
{
    staged.clear();
    if (!gather.camera || gather.texts.empty() || !ImGui::GetCurrentContext()) return 0;
    const glm::vec3 eye = gather.cameraPlacement.position;
    // Pixels per metre at one metre away, from the vertical field of view.
    const float focal = static_cast<float>(height) * 0.5f /
                        std::tan(0.5f * std::clamp(gather.camera->fieldOfView, 1.0f, 179.0f) * engine::kDeg2Rad);
    int lines = 0;
    for (const TextItem& item : gather.texts) {
        const engine::TextMesh& text = *item.text;
        if (text.text.empty() || text.height <= 0) continue;
        const glm::vec3 toEye = eye - item.at.position;
        const glm::vec3 facing = item.at.rotation * glm::vec3(0, 0, 1);
        if (glm::dot(facing, toEye) <= 0) continue;  // seen from behind
        const float distance = std::max(glm::length(toEye), 0.01f);
        const float pixelHeight = text.height * std::abs(item.at.scale.y) * focal / distance;
        if (pixelHeight < kMinPixelHeight) continue;
        AddLine(text, item.at, pixelHeight);
        ++lines;
    }
    return lines;
}

// --- Drawing ---

int WorldText::Draw(const SceneGather& gather, const glm::mat4& viewProjection, int height)
{
    const int lines = Build(gather, height);
    const ImTextureID atlas = ImGui::GetCurrentContext() ? ImGui::GetIO().Fonts->TexID : nullptr;
    if (staged.empty() || !atlas) return 0;
    const size_t quads = staged.size() / 4;

    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(staged.size() * sizeof(WorldTextVertex)), staged.data(),
                 GL_STREAM_DRAW);
    if (quads > quadCapacity) {
        // The same two triangles for every quad: built once for the most quads seen so far.
        quadCapacity = std::min(kMaxQuads, std::max(quads, quadCapacity * 2));
        std::vector<std::uint16_t> indices;
        indices.reserve(quadCapacity * 6);
        for (size_t q = 0; q < quadCapacity; ++q) {
            const auto v = static_cast<std::uint16_t>(q * 4);
            for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<std::uint16_t>(v + k));
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)),
                     indices.data(), GL_STATIC_DRAW);
    }

    glUseProgram(program);
    glUniformMatrix4fv(uViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform1i(uTexture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(atlas)));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    const GLboolean culling = glIsEnabled(GL_CULL_FACE);
    glDisable(GL_CULL_FACE);  // facing was settled above, per line
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Builders lay a line a centimetre or two off its board; the offset keeps it from flickering
    // into the board far away, where depth precision runs out.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -2.0f);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_SHORT, nullptr);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    if (culling) glEnable(GL_CULL_FACE);
    glBindVertexArray(0);
    return lines;
}

}  // namespace render
