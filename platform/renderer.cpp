#include "platform/detail/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/detail/font.hpp"
#include "platform/detail/gl_program.hpp"

namespace quorvale {
namespace {

// Follows kShaderHeader.
const char* const kVertexShader = R"(
in vec2 aPos;
in vec2 aTex;
in vec4 aColor;
in float aSolid;
in float aExact;
in vec2 aTex2;
in float aComposed;
uniform vec2 uScreen;
out vec2 vTex;
out vec2 vTex2;
out vec4 vColor;
flat out float vSolid;
flat out float vExact;
flat out float vComposed;
void main() {
    // Screen pixels, y down, to clip space; the frame buffer's top row is the screen's row 0.
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
    vTex = aTex;
    vColor = aColor;
    vSolid = aSolid;
    vExact = aExact;
    vTex2 = aTex2;
    vComposed = aComposed;
}
)";

// One fragment shader, specialised per run by the defines in front of it: software GL runs every
// branch of a shader for every fragment, so each run gets a program without any.
//   FETCH: pictures shown one to one sample texel centres, where bilinear filtering gives the
//          texel itself; fetching it is much faster in software.
//   SOLID: blend 1, an alpha test and an opaque write (blending is off for these runs).
//   COMPOSED: a picture and the picture over it in one quad (see ComposePair), composed here and
//             blended once; each picture shows only inside its own part of the atlas.
//   PER_VERTEX: the choices made per vertex, for a frame drawn as one mixed call.
const char* const kFragmentShaderBody = R"(
uniform sampler2D uAtlas;
uniform vec2 uAtlasSize;
uniform vec4 uBaseRect;
uniform vec4 uOverRect;
in vec2 vTex;
in vec2 vTex2;
in vec4 vColor;
flat in float vSolid;
flat in float vExact;
flat in float vComposed;
out vec4 fragColor;
vec4 Within(vec2 t, vec4 rect) {
    bool inside = all(greaterThanEqual(t, rect.xy)) && all(lessThanEqual(t, rect.zw));
    return inside ? texture(uAtlas, t / uAtlasSize) : vec4(0.0);
}
// The over picture blended onto the base one, as two blended draws would leave them, in a colour
// that blends onto the frame in one.
vec4 Composed() {
    vec4 base = Within(vTex, uBaseRect) * vColor;
    vec4 over = Within(vTex2, uOverRect) * vColor;
    float alpha = over.a + base.a * (1.0 - over.a);
    vec3 weighted = over.rgb * over.a + base.rgb * (base.a * (1.0 - over.a));
    return alpha > 0.0 ? vec4(weighted / alpha, alpha) : vec4(0.0);
}
void main() {
#if defined(COMPOSED)
    fragColor = Composed();
    if (fragColor.a <= 0.0) discard;
#else
#if defined(PER_VERTEX)
    if (vComposed > 0.5) {
        fragColor = Composed();
        return;
    }
#endif
#if defined(FETCH)
    vec4 texel = texelFetch(uAtlas, ivec2(vTex), 0);
#elif defined(PER_VERTEX)
    vec4 texel = vExact > 0.5 ? texelFetch(uAtlas, ivec2(vTex), 0) : texture(uAtlas, vTex / uAtlasSize);
#else
    vec4 texel = texture(uAtlas, vTex / uAtlasSize);
#endif
    vec4 c = texel * vColor;
#if defined(SOLID)
    if (c.a < 0.5) discard;
    c.a = 1.0;
#elif defined(PER_VERTEX)
    if (vSolid > 0.5) {
        if (c.a < 0.5) discard;
        c.a = 1.0;
    }
#endif
    fragColor = c;
#endif
}
)";

// The defines of each RunMode, in its order.
const char* const kModeDefines[] = {
    "",                                // Blend
    "#define SOLID\n",                 // SolidSample
    "#define SOLID\n#define FETCH\n",  // SolidFetch
    "#define PER_VERTEX\n",            // Mixed
    "#define COMPOSED\n",              // Composed
};

// The backdrop's texels in a window's own order (blue first), where GL has it: software GL then
// copies the backdrop to and from the window byte for byte instead of converting every pixel.
#ifdef __EMSCRIPTEN__
constexpr GLenum kBackdropLayout = GL_RGBA;
#else
constexpr GLenum kBackdropLayout = GL_BGRA;
#endif

// How a whole frame is copied between the renderer's targets. In the browser (SwiftShader under
// ANGLE's Vulkan) a blit is drawn as a full-frame pass, about as dear as drawing the frame, while a
// copy into a texture is a plain copy of the image (measured at 1024 x 768: 36-41 ms against
// 0.3-0.6 ms); both give the same bytes. Natively the blit stays: llvmpipe copies it byte for
// byte, and the backdrop's texels are in the window's order, which a texture copy would convert.
#ifdef __EMSCRIPTEN__
constexpr bool kCopyIntoTexture = true;
#else
constexpr bool kCopyIntoTexture = false;
#endif

// More runs of one blend mode than this in a frame are drawn as one.
constexpr std::size_t kMostRuns = 4;

std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

GlRenderer::GlRenderer(const GlApi& gl, const ImageStore& images) : gl_(gl), images_(images) {}

GlRenderer::~GlRenderer() {
    if (backdrop_.fbo != 0) gl_.DeleteFramebuffers(1, &backdrop_.fbo);
    if (backdrop_.texture != 0) gl_.DeleteTextures(1, &backdrop_.texture);
    if (fbo_ != 0) gl_.DeleteFramebuffers(1, &fbo_);
    if (colour_ != 0) gl_.DeleteTextures(1, &colour_);
    if (texture_ != 0) gl_.DeleteTextures(1, &texture_);
    for (const VertexBuffer& buffer : buffers_) {
        if (buffer.vbo != 0) gl_.DeleteBuffers(1, &buffer.vbo);
        if (buffer.vao != 0) gl_.DeleteVertexArrays(1, &buffer.vao);
    }
    for (const ShaderProgram& program : programs_) {
        if (program.id != 0) gl_.DeleteProgram(program.id);
    }
    if (frameDone_ != nullptr) gl_.DeleteSync(frameDone_);
}

bool GlRenderer::BuildProgram(RunMode mode, std::string& error) {
    ShaderProgram& program = programs_[static_cast<std::size_t>(mode)];
    program.id = BuildGlProgram(gl_,
                                std::string(kShaderHeader) + kVertexShader,
                                std::string(kShaderHeader) + kModeDefines[static_cast<int>(mode)] + kFragmentShaderBody,
                                {"aPos", "aTex", "aColor", "aSolid", "aExact", "aTex2", "aComposed"},
                                "shader",
                                error);
    if (program.id == 0) return false;
    gl_.UseProgram(program.id);
    gl_.Uniform1i(gl_.GetUniformLocation(program.id, "uAtlas"), 0);
    program.screen = gl_.GetUniformLocation(program.id, "uScreen");
    program.atlasSize = gl_.GetUniformLocation(program.id, "uAtlasSize");
    program.baseRect = gl_.GetUniformLocation(program.id, "uBaseRect");
    program.overRect = gl_.GetUniformLocation(program.id, "uOverRect");
    return true;
}

void GlRenderer::SetUpVertexBuffer(VertexBuffer& buffer) {
    gl_.GenVertexArrays(1, &buffer.vao);
    gl_.BindVertexArray(buffer.vao);
    gl_.GenBuffers(1, &buffer.vbo);
    gl_.BindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    gl_.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, x)));
    gl_.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, u)));
    gl_.VertexAttribPointer(
        2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(offsetof(Vertex, r)));
    gl_.VertexAttribPointer(
        3, 1, GL_UNSIGNED_BYTE, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, solid)));
    gl_.VertexAttribPointer(
        4, 1, GL_UNSIGNED_BYTE, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, exact)));
    gl_.VertexAttribPointer(5, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, u2)));
    gl_.VertexAttribPointer(
        6, 1, GL_UNSIGNED_BYTE, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, composed)));
    for (GLuint i = 0; i < 7; ++i) gl_.EnableVertexAttribArray(i);
}

bool GlRenderer::Init(int32_t width, int32_t height, bool keepFrames, bool plainDrawing, std::string& error) {
    width_ = width;
    height_ = height;
    keepFrames_ = keepFrames;
    plainDrawing_ = plainDrawing;
    for (RunMode mode :
         {RunMode::Blend, RunMode::SolidSample, RunMode::SolidFetch, RunMode::Mixed, RunMode::Composed}) {
        if (!BuildProgram(mode, error)) return false;
    }
    for (VertexBuffer& buffer : buffers_) SetUpVertexBuffer(buffer);

    gl_.GenTextures(1, &texture_);
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, texture_);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // The frame's own target is a texture, so that the window's pass (window_view.hpp) can scale it.
    gl_.GenTextures(1, &colour_);
    gl_.BindTexture(GL_TEXTURE_2D, colour_);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl_.BindTexture(GL_TEXTURE_2D, texture_);
    gl_.GenFramebuffers(1, &fbo_);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    if (gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "the frame buffer is incomplete";
        return false;
    }
    gl_.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl_.Clear(GL_COLOR_BUFFER_BIT);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!plainDrawing_ && !SetUpBackdrop(error)) return false;

    gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl_.PixelStorei(GL_PACK_ALIGNMENT, 4);
    vertices_.reserve(6 * 4096);
    cullable_.reserve(4096);
    if (gl_.GetError() != GL_NO_ERROR) {
        error = "OpenGL reported an error while setting up the renderer";
        return false;
    }
    return true;
}

bool GlRenderer::SetUpBackdrop(std::string& error) {
    gl_.GenTextures(1, &backdrop_.texture);
    gl_.BindTexture(GL_TEXTURE_2D, backdrop_.texture);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, kBackdropLayout, GL_UNSIGNED_BYTE, nullptr);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl_.BindTexture(GL_TEXTURE_2D, texture_);
    gl_.GenFramebuffers(1, &backdrop_.fbo);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, backdrop_.fbo);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backdrop_.texture, 0);
    const bool complete = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) error = "the backdrop's frame buffer is incomplete";
    return complete;
}

void GlRenderer::BeginFrame(int32_t red, int32_t green, int32_t blue) {
    vertices_.clear();
    runs_.clear();
    cullable_.clear();
    composeBase_.valid = false;
    composing_ = false;
    savings_ = DrawSavings{};
    clear_[0] = static_cast<float>(red) / 255.0f;
    clear_[1] = static_cast<float>(green) / 255.0f;
    clear_[2] = static_cast<float>(blue) / 255.0f;
}

void GlRenderer::Push(float x, float y, float u, float v, const Vertex& style) {
    Vertex vertex = style;
    vertex.x = x;
    vertex.y = y;
    vertex.u = u;
    vertex.v = v;
    vertices_.push_back(vertex);
}

// True when the quad shows its texels one to one: an upright rectangle at whole pixels, exactly
// as large as its part of the atlas.
bool GlRenderer::IsExact(const std::array<ScreenPoint, 4>& c, float u0, float v0, float u1, float v1) {
    auto whole = [](float v) { return v == std::floor(v); };
    return whole(c[0].x) && whole(c[0].y) && c[1].y == c[0].y && c[3].x == c[0].x && c[2].x == c[1].x &&
           c[2].y == c[3].y && c[1].x - c[0].x == u1 - u0 && c[3].y - c[0].y == v1 - v0;
}

// Consecutive primitives of one mode share a run, drawn with one call: blending is switched on
// only for the runs that need it, so opaque tiles and text cost no read of the frame buffer, and
// opaque pictures shown one to one are fetched, not filtered. Blended pictures are always filtered:
// where they are shown one to one that gives the same pixels, and their runs stay whole.
void GlRenderer::StartPrimitive(RunMode mode) {
    if (runs_.empty() || runs_.back().mode != mode) runs_.push_back({vertices_.size(), mode});
}

void GlRenderer::Quad(const std::array<ScreenPoint, 4>& c, float u0, float v0, float u1, float v1,
                      const Vertex& style) {
    Push(c[0].x, c[0].y, u0, v0, style);
    Push(c[1].x, c[1].y, u1, v0, style);
    Push(c[2].x, c[2].y, u1, v1, style);
    Push(c[0].x, c[0].y, u0, v0, style);
    Push(c[2].x, c[2].y, u1, v1, style);
    Push(c[3].x, c[3].y, u0, v1, style);
}

// A picture's quad, remembered with its box for leaving it out if later opaque tiles hide it. An
// opaque picture (every texel at least half opaque), upright and drawn alpha-tested at full alpha,
// writes every pixel it covers, so it hides whatever is under it.
void GlRenderer::TexturedQuad(const std::array<ScreenPoint, 4>& c, float u0, float v0, float u1, float v1, bool opaque,
                              Vertex style) {
    style.exact = style.solid != 0 && IsExact(c, u0, v0, u1, v1) ? 1 : 0;
    StartPrimitive(style.solid == 0 ? RunMode::Blend : style.exact != 0 ? RunMode::SolidFetch : RunMode::SolidSample);
    const std::size_t first = vertices_.size();
    Quad(c, u0, v0, u1, v1, style);
    if (plainDrawing_) return;
    const bool upright = c[0].y == c[1].y && c[2].y == c[3].y && c[0].x == c[3].x && c[1].x == c[2].x;
    const ScreenBox box{std::min({c[0].x, c[1].x, c[2].x, c[3].x}),
                        std::min({c[0].y, c[1].y, c[2].y, c[3].y}),
                        std::max({c[0].x, c[1].x, c[2].x, c[3].x}),
                        std::max({c[0].y, c[1].y, c[2].y, c[3].y})};
    cullable_.push_back({first, box, style.solid != 0 && upright && opaque && style.a == 255, false});
}

void GlRenderer::AddLine(const DrawnPrimitive& p, const Vertex& style) {
    if (!(p.lineWidth > 0.0f)) return;
    // Through pixel centres; a quad of the line's width, reaching half a pixel past the start
    // and, when the end point is plotted, half a pixel past the end.
    const float x0 = p.corners[0].x + 0.5f, y0 = p.corners[0].y + 0.5f;
    const float x1 = p.corners[1].x + 0.5f, y1 = p.corners[1].y + 0.5f;
    float dx = x1 - x0, dy = y1 - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    const bool lastPixel = p.frame != 0;
    if (length < 1.0e-4f) {
        if (!lastPixel) return;
        dx = 1.0f;
        dy = 0.0f;
    } else {
        dx /= length;
        dy /= length;
    }
    const float half = p.lineWidth * 0.5f;
    const float nx = -dy * half, ny = dx * half;
    const float sx = x0 - dx * 0.5f, sy = y0 - dy * 0.5f;
    const float tail = lastPixel ? 0.5f : -0.5f;
    const float ex = x1 + dx * tail, ey = y1 + dy * tail;
    const AtlasSpot white = images_.White();
    const auto u = static_cast<float>(white.x), v = static_cast<float>(white.y);
    const std::array<ScreenPoint, 4> corners{
        {{sx + nx, sy + ny}, {ex + nx, ey + ny}, {ex - nx, ey - ny}, {sx - nx, sy - ny}}};
    Quad(corners, u, v, u, v, style);
}

void GlRenderer::AddOval(const DrawnPrimitive& p, const Vertex& style) {
    const auto& c = p.corners;
    const float cx = (c[0].x + c[2].x) * 0.5f, cy = (c[0].y + c[2].y) * 0.5f;
    const float ux = (c[1].x - c[0].x) * 0.5f, uy = (c[1].y - c[0].y) * 0.5f;  // half width axis
    const float vx = (c[3].x - c[0].x) * 0.5f, vy = (c[3].y - c[0].y) * 0.5f;  // half height axis
    const float radius = std::max(std::sqrt(ux * ux + uy * uy), std::sqrt(vx * vx + vy * vy));
    const int segments = std::clamp(static_cast<int>(radius * 2.0f) + 8, 12, 96);
    const AtlasSpot white = images_.White();
    const auto u = static_cast<float>(white.x), v = static_cast<float>(white.y);
    const float step = 6.28318530717958647692f / static_cast<float>(segments);
    float px = cx + ux, py = cy + uy;
    for (int i = 1; i <= segments; ++i) {
        const float t = step * static_cast<float>(i);
        const float ct = std::cos(t), st = std::sin(t);
        const float qx = cx + ct * ux + st * vx, qy = cy + ct * uy + st * vy;
        Push(cx, cy, u, v, style);
        Push(px, py, u, v, style);
        Push(qx, qy, u, v, style);
        px = qx;
        py = qy;
    }
}

// A ball is its picture, turned, and a highlight drawn upright over it: two blended quads, each
// pixel shaded and blended twice. Drawn as one quad around the part of both that shows, whose
// fragment samples both pictures and composes them, each pixel is shaded and blended once. The
// base picture is clipped to its own quad in the shader (its part of the atlas), so the joint
// quad may reach past it; it is kept to the disc that the base picture's visible texels reach
// whatever its turn. The pixels are those of the two draws but for rounding: the two draws round
// the frame to 8 bits in between.
bool GlRenderer::ComposePair(const std::array<ScreenPoint, 4>& over, const AtlasRect& overRect, const Vertex& style) {
    const ComposeBase& base = composeBase_;
    if (!base.valid || base.first + 6 != vertices_.size() || style.solid != 0) return false;
    if (style.r != base.style.r || style.g != base.style.g || style.b != base.style.b || style.a != base.style.a) {
        return false;
    }
    if (composing_ && (base.rect != composedBase_ || overRect != composedOver_)) return false;
    const bool upright =
        over[0].y == over[1].y && over[2].y == over[3].y && over[0].x == over[3].x && over[1].x == over[2].x;
    if (!upright || over[1].x == over[0].x || over[3].y == over[0].y) return false;

    // The base picture's texel axes on the screen, and its centre.
    const auto& c = base.corners;
    const double texelsU = base.rect[2] - base.rect[0], texelsV = base.rect[3] - base.rect[1];
    const double ux = (c[1].x - c[0].x) / texelsU, uy = (c[1].y - c[0].y) / texelsU;
    const double vx = (c[3].x - c[0].x) / texelsV, vy = (c[3].y - c[0].y) / texelsV;
    const double det = ux * vy - uy * vx;
    if (std::abs(det) < 1.0e-9) return false;
    const double cx = (c[0].x + c[2].x) * 0.5, cy = (c[0].y + c[2].y) * 0.5;
    const double scale = std::max(std::hypot(ux, uy), std::hypot(vx, vy));
    const double disc = base.reach * scale;
    const double baseX0 = std::max(cx - disc, static_cast<double>(std::min({c[0].x, c[1].x, c[2].x, c[3].x})));
    const double baseX1 = std::min(cx + disc, static_cast<double>(std::max({c[0].x, c[1].x, c[2].x, c[3].x})));
    const double baseY0 = std::max(cy - disc, static_cast<double>(std::min({c[0].y, c[1].y, c[2].y, c[3].y})));
    const double baseY1 = std::min(cy + disc, static_cast<double>(std::max({c[0].y, c[1].y, c[2].y, c[3].y})));
    const double overX0 = std::min(over[0].x, over[1].x), overX1 = std::max(over[0].x, over[1].x);
    const double overY0 = std::min(over[0].y, over[3].y), overY1 = std::max(over[0].y, over[3].y);
    // A highlight is centred on its picture; other pictures drawn in turn are left as they are.
    constexpr double kCentred = 1.0e-3;
    if (std::abs((overX0 + overX1) * 0.5 - cx) > kCentred || std::abs((overY0 + overY1) * 0.5 - cy) > kCentred)
        return false;
    const double x0 = std::min(baseX0, overX0), x1 = std::max(baseX1, overX1);
    const double y0 = std::min(baseY0, overY0), y1 = std::max(baseY1, overY1);
    // Only where the joint quad is smaller than the two it replaces.
    const double apart = std::abs(det) * texelsU * texelsV + (overX1 - overX0) * (overY1 - overY0);
    if ((x1 - x0) * (y1 - y0) >= apart) return false;

    const double overU = (overRect[2] - overRect[0]) / static_cast<double>(over[1].x - over[0].x);
    const double overV = (overRect[3] - overRect[1]) / static_cast<double>(over[3].y - over[0].y);
    auto corner = [&](double x, double y) {
        Vertex v = style;
        v.x = static_cast<float>(x);
        v.y = static_cast<float>(y);
        const double dx = x - c[0].x, dy = y - c[0].y;
        v.u = static_cast<float>(base.rect[0] + (dx * vy - dy * vx) / det);
        v.v = static_cast<float>(base.rect[1] + (ux * dy - uy * dx) / det);
        v.u2 = static_cast<float>(overRect[0] + (x - over[0].x) * overU);
        v.v2 = static_cast<float>(overRect[1] + (y - over[0].y) * overV);
        v.composed = 1;
        return v;
    };
    const Vertex topLeft = corner(x0, y0), topRight = corner(x1, y0), bottomRight = corner(x1, y1),
                 bottomLeft = corner(x0, y1);
    const auto at = vertices_.begin() + static_cast<std::ptrdiff_t>(base.first);
    std::array<Vertex, 6> quad{topLeft, topRight, bottomRight, topLeft, bottomRight, bottomLeft};
    std::copy(quad.begin(), quad.end(), at);

    // The base picture's quad opened a blended run or ended one: the joint quad's run is its own.
    if (runs_.back().first == base.first) {
        runs_.back().mode = RunMode::Composed;
        if (runs_.size() >= 2 && runs_[runs_.size() - 2].mode == RunMode::Composed) runs_.pop_back();
    } else {
        runs_.push_back({base.first, RunMode::Composed});
    }
    if (!plainDrawing_) {
        cullable_[base.cullable].box =
            ScreenBox{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1)};
    }
    ++savings_.composedPairs;
    composing_ = true;
    composedBase_ = base.rect;
    composedOver_ = overRect;
    composeBase_.valid = false;
    return true;
}

void GlRenderer::Add(const DrawnPrimitive& p) {
    const bool afterPicture = composeBase_.valid;
    composeBase_.valid = false;
    Vertex style{};
    style.r = static_cast<std::uint8_t>(std::clamp(p.red, 0, 255));
    style.g = static_cast<std::uint8_t>(std::clamp(p.green, 0, 255));
    style.b = static_cast<std::uint8_t>(std::clamp(p.blue, 0, 255));
    style.a = Byte(p.alpha);
    style.solid = p.blend == 3 ? 0 : 1;
    switch (p.kind) {
        case DrawnPrimitive::Kind::Image: {
            const StoredImage* image = images_.Find(p.imageId);
            if (image == nullptr || p.frame < 0 || static_cast<std::size_t>(p.frame) >= image->frames.size()) return;
            const auto frame = static_cast<std::size_t>(p.frame);
            const AtlasSpot spot = image->frames[frame];
            const AtlasRect rect{static_cast<float>(spot.x),
                                 static_cast<float>(spot.y),
                                 static_cast<float>(spot.x + image->width),
                                 static_cast<float>(spot.y + image->height)};
            if (afterPicture) {
                composeBase_.valid = true;
                if (ComposePair(p.corners, rect, style)) return;
            }
            TexturedQuad(p.corners, rect[0], rect[1], rect[2], rect[3], image->opaque[frame], style);
            if (style.solid == 0) {
                composeBase_ = ComposeBase{true,
                                           vertices_.size() - 6,
                                           cullable_.empty() ? 0 : cullable_.size() - 1,
                                           p.corners,
                                           rect,
                                           image->reach[frame],
                                           style};
            }
            return;
        }
        case DrawnPrimitive::Kind::Glyph: {
            if (p.frame < kFontFirstCode || p.frame > kFontLastCode) return;
            const AtlasSpot spot = images_.Glyph(p.frame);
            TexturedQuad(p.corners,
                         static_cast<float>(spot.x),
                         static_cast<float>(spot.y),
                         static_cast<float>(spot.x + kFontCellWidth),
                         static_cast<float>(spot.y + kFontCellHeight),
                         false,
                         style);
            return;
        }
        case DrawnPrimitive::Kind::Line:
            StartPrimitive(style.solid == 0 ? RunMode::Blend : RunMode::SolidSample);
            AddLine(p, style);
            return;
        case DrawnPrimitive::Kind::Oval:
            StartPrimitive(style.solid == 0 ? RunMode::Blend : RunMode::SolidSample);
            AddOval(p, style);
            return;
        case DrawnPrimitive::Kind::Triangle: {
            StartPrimitive(style.solid == 0 ? RunMode::Blend : RunMode::SolidSample);
            const AtlasSpot white = images_.White();
            const auto u = static_cast<float>(white.x), v = static_cast<float>(white.y);
            for (size_t i = 0; i < 3; ++i) Push(p.corners[i].x, p.corners[i].y, u, v, style);
            return;
        }
    }
}

// Walks the quads from the last to the first, leaving out every quad whose pixels later opaque
// quads all paint over, and closes the gaps (runs keep their places among what is left).
void GlRenderer::LeaveOutHidden() {
    coverMask_.Reset(width_, height_);
    bool anyCover = false, anyHidden = false;
    for (auto quad = cullable_.rbegin(); quad != cullable_.rend(); ++quad) {
        if (anyCover && coverMask_.Hides(quad->box)) {
            quad->hidden = true;
            anyHidden = true;
            ++savings_.hiddenQuads;
        } else if (quad->covers) {
            coverMask_.Cover(quad->box);
            anyCover = true;
        }
    }
    if (!anyHidden) return;
    std::size_t kept = 0, read = 0, removed = 0, run = 0;
    auto keep = [&](std::size_t end) {
        std::copy(vertices_.begin() + static_cast<std::ptrdiff_t>(read),
                  vertices_.begin() + static_cast<std::ptrdiff_t>(end),
                  vertices_.begin() + static_cast<std::ptrdiff_t>(kept));
        kept += end - read;
    };
    for (const CullableQuad& quad : cullable_) {  // in drawing order
        if (!quad.hidden) continue;
        for (; run < runs_.size() && runs_[run].first <= quad.first; ++run) runs_[run].first -= removed;
        keep(quad.first);
        read = quad.first + 6;
        removed += 6;
    }
    for (; run < runs_.size(); ++run) runs_[run].first -= removed;
    keep(vertices_.size());
    vertices_.resize(kept);
}

void GlRenderer::Finish() {
    FinishPreviousFrame();
    gl_.Finish();
}

void GlRenderer::FinishPreviousFrame() {
    if (frameDone_ == nullptr) return;
    constexpr GLuint64 kOneSecond = 1000000000;
    while (gl_.ClientWaitSync(frameDone_, GL_SYNC_FLUSH_COMMANDS_BIT, kOneSecond) == GL_TIMEOUT_EXPIRED) {
    }
    gl_.DeleteSync(frameDone_);
    frameDone_ = nullptr;
}

void GlRenderer::UploadAtlas() {
    const Atlas& atlas = images_.GetAtlas();
    if (atlasUploaded_ && atlas.Generation() == uploadedGeneration_) return;
    gl_.BindTexture(GL_TEXTURE_2D, texture_);
    gl_.TexImage2D(
        GL_TEXTURE_2D, 0, GL_RGBA8, atlas.Width(), atlas.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, atlas.Pixels().data());
    for (const ShaderProgram& program : programs_) {
        gl_.UseProgram(program.id);
        gl_.Uniform2f(program.atlasSize, static_cast<float>(atlas.Width()), static_cast<float>(atlas.Height()));
    }
    uploadedGeneration_ = atlas.Generation();
    atlasUploaded_ = true;
}

void GlRenderer::Render(bool intoWindow) {
    UploadAtlas();
    // Without frames to keep, and when the window shows the frame one to one, the frame is drawn
    // straight into the window: the copy from the frame's own texture costs about 2 ms in software GL.
    const bool direct = intoWindow && !keepFrames_ && !keepNext_;
    keepNext_ = false;
    lastKept_ = !direct;
    const GLuint target = direct ? 0 : fbo_;
    gl_.BindFramebuffer(GL_FRAMEBUFFER, target);
    gl_.Viewport(0, 0, width_, height_);
    drawCalls_ = 0;
    if (!plainDrawing_) LeaveOutHidden();
    JoinRunsIfMany();
    if (!vertices_.empty()) UploadVertices();
    const std::size_t backdropRuns = BackdropRuns();
    DrawBackdrop(backdropRuns, target);
    DrawRuns(backdropRuns, runs_.size());
    if (direct) {
        // Nothing else makes software GL finish a frame drawn straight into an offscreen window:
        // left alone it queues frame after frame (and their vertex storage) and memory grows. One
        // frame may be in flight: it is drawn while the game works out the next one.
        FinishPreviousFrame();
        frameDone_ = gl_.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        gl_.Flush();
    }
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    StartEmptyBatch();
}

void GlRenderer::UploadVertices() {
    // The buffer not used by the frame before, whose drawing may still be under way: the one before
    // that has finished (FinishPreviousFrame), so this write does not wait. New storage only when
    // a frame needs more than ever before: orphaning the buffer every frame made software GL
    // allocate and zero-fill a whole new one each time.
    VertexBuffer& buffer = buffers_[nextBuffer_];
    nextBuffer_ = (nextBuffer_ + 1) % buffers_.size();
    const std::size_t bytes = vertices_.size() * sizeof(Vertex);
    gl_.BindVertexArray(buffer.vao);
    gl_.BindBuffer(GL_ARRAY_BUFFER, buffer.vbo);
    if (bytes > buffer.capacity) {
        buffer.capacity = std::max(bytes, buffer.capacity * 2);
        gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(buffer.capacity), nullptr, GL_STREAM_DRAW);
    }
    gl_.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
}

void GlRenderer::JoinRunsIfMany() {
    if (runs_.size() > kMostRuns) {
        // Modes alternate too often for runs to pay: one call with blending on, where the
        // per-vertex alpha test and opaque write give mode-1 fragments the same pixels.
        runs_.assign(1, Run{0, RunMode::Mixed});
    }
}

std::size_t GlRenderer::BackdropRuns() const {
    if (plainDrawing_) return 0;
    std::size_t runs = 0;
    while (runs < runs_.size() &&
           (runs_[runs].mode == RunMode::SolidSample || runs_[runs].mode == RunMode::SolidFetch)) {
        ++runs;
    }
    return runs;
}

void GlRenderer::DrawBackdrop(std::size_t runs, GLuint target) {
    const std::size_t end = runs < runs_.size() ? runs_[runs].first : vertices_.size();
    const std::array<float, 3> clear{clear_[0], clear_[1], clear_[2]};
    auto isThisFrames = [&](const Backdrop::Snapshot& snapshot) {
        return snapshot.valid && snapshot.vertices.size() == end && snapshot.clear == clear &&
               snapshot.atlasGeneration == uploadedGeneration_ &&
               (end == 0 || std::memcmp(snapshot.vertices.data(), vertices_.data(), end * sizeof(Vertex)) == 0);
    };
    const bool sameAsLast = runs > 0 && isThisFrames(backdrop_.last);
    if (sameAsLast && isThisFrames(backdrop_.kept)) {
        CopyWholeFrame(backdrop_.fbo, target, target == fbo_ ? colour_ : 0);
        gl_.BindFramebuffer(GL_FRAMEBUFFER, target);
        savings_.backdropCopied = true;
        return;
    }
    gl_.ClearColor(clear_[0], clear_[1], clear_[2], 1.0f);
    gl_.Clear(GL_COLOR_BUFFER_BIT);
    DrawRuns(0, runs);
    if (runs == 0) return;
    if (!sameAsLast) {
        backdrop_.last.vertices.assign(vertices_.begin(), vertices_.begin() + static_cast<std::ptrdiff_t>(end));
        backdrop_.last.clear = clear;
        backdrop_.last.atlasGeneration = uploadedGeneration_;
        backdrop_.last.valid = true;
        return;
    }
    // The second frame in a row with this backdrop: keep its pixels for the frames to come.
    CopyWholeFrame(target, backdrop_.fbo, backdrop_.texture);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, target);
    backdrop_.kept = backdrop_.last;
}

void GlRenderer::CopyWholeFrame(GLuint from, GLuint to, GLuint toTexture) {
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, from);
    if (kCopyIntoTexture && toTexture != 0) {
        gl_.BindTexture(GL_TEXTURE_2D, toTexture);
        gl_.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width_, height_);
        return;
    }
    gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    gl_.BlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void GlRenderer::DrawRuns(std::size_t first, std::size_t last) {
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, texture_);
    for (std::size_t i = first; i < last; ++i) {
        const std::size_t end = i + 1 < runs_.size() ? runs_[i + 1].first : vertices_.size();
        const std::size_t count = end - runs_[i].first;
        if (count == 0) continue;
        const ShaderProgram& program = programs_[static_cast<std::size_t>(runs_[i].mode)];
        gl_.UseProgram(program.id);
        gl_.Uniform2f(program.screen, static_cast<float>(width_), static_cast<float>(height_));
        if (composing_ && (runs_[i].mode == RunMode::Composed || runs_[i].mode == RunMode::Mixed)) {
            gl_.Uniform4f(program.baseRect, composedBase_[0], composedBase_[1], composedBase_[2], composedBase_[3]);
            gl_.Uniform4f(program.overRect, composedOver_[0], composedOver_[1], composedOver_[2], composedOver_[3]);
        }
        const bool blends =
            runs_[i].mode == RunMode::Blend || runs_[i].mode == RunMode::Mixed || runs_[i].mode == RunMode::Composed;
        if (blends) {
            gl_.Enable(GL_BLEND);
        } else {
            gl_.Disable(GL_BLEND);
        }
        gl_.DrawArrays(GL_TRIANGLES, static_cast<GLint>(runs_[i].first), static_cast<GLsizei>(count));
        ++drawCalls_;
    }
}

void GlRenderer::StartEmptyBatch() {
    vertices_.clear();
    runs_.clear();
    cullable_.clear();
    composeBase_.valid = false;
    composing_ = false;
    lastSavings_ = savings_;
    savings_ = DrawSavings{};
    rendered_ = true;
}

bool GlRenderer::ReadFrame(Picture& picture, std::string& error) {
    if (!rendered_) {
        error = "no frame has been presented yet";
        return false;
    }
    if (!lastKept_) {
        error = "frames are not kept (the window was opened without keepFrames)";
        return false;
    }
    picture.width = width_;
    picture.height = height_;
    picture.rgba.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
    std::vector<std::uint8_t> bottomUp(picture.rgba.size());
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    gl_.ReadBuffer(GL_COLOR_ATTACHMENT0);
    gl_.ReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
    for (int32_t y = 0; y < height_; ++y) {
        std::memcpy(&picture.rgba[static_cast<std::size_t>(y) * rowBytes],
                    &bottomUp[static_cast<std::size_t>(height_ - 1 - y) * rowBytes],
                    rowBytes);
    }
    for (std::size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 255;  // a screen is opaque
    if (gl_.GetError() != GL_NO_ERROR) {
        error = "OpenGL could not read the frame back";
        return false;
    }
    return true;
}

}  // namespace quorvale
