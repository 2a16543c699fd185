// The one GL renderer (OpenGL 3.3 core), batched: every image frame, line, oval and glyph of a
// frame becomes triangles in one vertex buffer, textured from one atlas (image_store.hpp), and is
// drawn in submission order with one draw call per run of primitives drawn the same way (a game
// frame has three: tiles, objects, text). Mode-1 fragments with alpha below 0.5 are discarded and
// the rest written with blending off; mode 3 blends with SRC_ALPHA / ONE_MINUS_SRC_ALPHA. At Flip a
// frame is drawn into a texture of its own, which window_view.hpp shows in the window, or straight
// into a window of the frame's size.
//
// Software GL spends most of a frame shading fragments, so a quad whose pixels are all painted over
// later by opaque tiles (the background behind solid ground) is left out: the same pixels, fewer
// fragments (cover_mask.hpp). And the opaque primitives a frame starts with (the tile layers) are
// the last frame's whenever the camera is still: their pixels are kept in a target of their own
// and copied, not drawn again. Plain drawing draws every primitive, for comparisons.
#pragma once

// Private to platform/: every header in platform/detail/ carries this guard, which only the kit's
// own target (and the suites that unit-test its internals) satisfy. Game code includes
// platform/kit.hpp; a new internal header goes in this folder with the same guard.
#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/detail/cover_mask.hpp"
#include "platform/detail/gl_api.hpp"
#include "platform/detail/image_store.hpp"
#include "platform/picture.hpp"
#include "platform/recorder.hpp"
#include "platform/run_options.hpp"

namespace quorvale {

class GlRenderer {
public:
    // The GL context must be current for the renderer's whole life, its destructor included.
    GlRenderer(const GlApi& gl, const ImageStore& images);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Builds the shaders, buffers and, to keep frames for ReadFrame, a framebuffer of their own;
    // false with a reason. `plainDrawing` draws every primitive as submitted.
    bool Init(int32_t width, int32_t height, bool keepFrames, bool plainDrawing, std::string& error);

    void BeginFrame(int32_t red, int32_t green, int32_t blue);
    void Add(const DrawnPrimitive& primitive);
    // Draws the batch and starts an empty one. With `intoWindow`, and frames not kept, straight
    // into the default framebuffer (the window must be the frame's size); otherwise into the frame's
    // own texture, which the caller shows (window_view.hpp). The caller swaps.
    void Render(bool intoWindow);
    // The texture holding the last frame drawn into it (frame-sized, bottom row first).
    GLuint FrameTexture() const { return colour_; }
    GLuint FrameFramebuffer() const { return fbo_; }
    // True when the last frame was drawn into the frame's own texture (which then must be shown).
    bool LastFrameKept() const { return lastKept_; }
    // The frame buffer's pixels (the last rendered frame), top row first.
    bool ReadFrame(Picture& picture, std::string& error);
    int32_t LastDrawCalls() const { return drawCalls_; }
    // The next frame is rendered into the frame buffer and kept, even without keepFrames.
    void KeepNextFrame() { keepNext_ = true; }
    DrawSavings LastSavings() const { return lastSavings_; }
    // Waits for the frame in flight and anything else queued.
    void Finish();

private:
    struct Vertex {
        float x, y;  // screen pixels
        float u, v;  // atlas texels
        std::uint8_t r, g, b, a;
        std::uint8_t solid;     // blend mode 1
        std::uint8_t exact;     // texels shown one to one: fetched, not filtered
        std::uint8_t composed;  // a composed pair's quad: (u, v) the base picture, (u2, v2) the one over it
        std::uint8_t pad;
        float u2 = 0.0f, v2 = 0.0f;
    };
    static_assert(sizeof(Vertex) == 32);

    void Push(float x, float y, float u, float v, const Vertex& style);
    // How a run of primitives is drawn; each has a shader program of its own.
    enum class RunMode : std::uint8_t { Blend, SolidSample, SolidFetch, Mixed, Composed };
    static constexpr std::size_t kRunModes = 5;
    struct Run {
        std::size_t first;  // its first vertex; it ends where the next run starts
        RunMode mode;
    };
    struct ShaderProgram {
        GLuint id = 0;
        GLint screen = -1;
        GLint atlasSize = -1;
        GLint baseRect = -1, overRect = -1;
    };
    // An atlas part: x0, y0, x1, y1 in texels.
    using AtlasRect = std::array<float, 4>;
    // The last blended picture added, while nothing has followed it: a picture drawn next over it
    // may join it in one quad.
    struct ComposeBase {
        bool valid = false;
        std::size_t first = 0;     // its six vertices, the batch's last
        std::size_t cullable = 0;  // its entry in cullable_ (unless drawing plainly)
        std::array<ScreenPoint, 4> corners{};
        AtlasRect rect{};
        float reach = 0.0f;  // texels from its centre beyond which sampling it gives nothing
        Vertex style{};
    };
    // A textured quad that may be left out when later opaque quads hide it, or hide others.
    struct CullableQuad {
        std::size_t first;  // its six vertices
        ScreenBox box;      // the upright box around it
        bool covers;        // upright, fully opaque and alpha-tested: hides what is under it
        bool hidden;
    };
    // Vertex storage on the GL side: two buffers used in turn, so that a frame is written while the
    // one before it may still be drawn from the other; each grows only when a frame needs more.
    struct VertexBuffer {
        GLuint vao = 0, vbo = 0;
        std::size_t capacity = 0;  // bytes
    };
    // The frame's backdrop: the opaque runs it starts with (the tile layers), drawn before anything
    // blends. Once a backdrop has come twice in a row, its pixels are kept; a frame with the same
    // backdrop (same vertices, clear colour and atlas) copies them instead of drawing it. While the
    // camera scrolls every backdrop is new and nothing is kept or copied.
    struct Backdrop {
        // What a backdrop's pixels follow from.
        struct Snapshot {
            std::vector<Vertex> vertices;
            std::array<float, 3> clear{};
            std::uint64_t atlasGeneration = 0;
            bool valid = false;
        };
        GLuint texture = 0, fbo = 0;
        Snapshot last;  // the last frame's
        Snapshot kept;  // the one whose pixels the texture holds
    };
    bool BuildProgram(RunMode mode, std::string& error);
    bool SetUpBackdrop(std::string& error);
    // How many of the batch's runs make its backdrop (0 when it starts blending).
    std::size_t BackdropRuns() const;
    // Draws the batch's backdrop into the bound target, or copies its kept pixels there.
    void DrawBackdrop(std::size_t runs, GLuint target);
    // Copies the whole frame from framebuffer `from` to `to`, whose colour is `toTexture` (0: not
    // a texture of the renderer's, such as the window).
    void CopyWholeFrame(GLuint from, GLuint to, GLuint toTexture);
    void SetUpVertexBuffer(VertexBuffer& buffer);
    static bool IsExact(const std::array<ScreenPoint, 4>& corners, float u0, float v0, float u1, float v1);
    void StartPrimitive(RunMode mode);
    void Quad(const std::array<ScreenPoint, 4>& corners, float u0, float v0, float u1, float v1, const Vertex& style);
    void TexturedQuad(const std::array<ScreenPoint, 4>& corners, float u0, float v0, float u1, float v1, bool opaque,
                      Vertex style);
    void AddLine(const DrawnPrimitive& p, const Vertex& style);
    void AddOval(const DrawnPrimitive& p, const Vertex& style);
    // Draws `over` (an upright blended picture) and the base picture just added as one quad
    // around both, composed in the shader; false, with nothing changed, where that does not pay
    // or the frame composes another pair of pictures.
    bool ComposePair(const std::array<ScreenPoint, 4>& over, const AtlasRect& overRect, const Vertex& style);
    void LeaveOutHidden();
    void UploadAtlas();
    // The batch's vertices into the next of the buffers used in turn.
    void UploadVertices();
    // Runs `first` up to `last` (not included), one draw call each with its blend mode's program.
    void DrawRuns(std::size_t first, std::size_t last);
    // Too many alternating runs are drawn as one mixed call.
    void JoinRunsIfMany();
    // Forgets the drawn batch; its savings become the last frame's.
    void StartEmptyBatch();
    void FinishPreviousFrame();

    const GlApi& gl_;
    const ImageStore& images_;
    int32_t width_ = 0, height_ = 0;
    std::array<ShaderProgram, kRunModes> programs_{};
    std::array<VertexBuffer, 2> buffers_{};
    std::size_t nextBuffer_ = 0;
    GLuint texture_ = 0, fbo_ = 0, colour_ = 0;
    std::uint64_t uploadedGeneration_ = 0;
    bool atlasUploaded_ = false;
    std::vector<Vertex> vertices_;
    std::vector<Run> runs_;
    std::vector<CullableQuad> cullable_;
    CoverMask coverMask_;
    ComposeBase composeBase_;
    // The pair of pictures this frame composes (one pair a frame: their parts are uniforms).
    bool composing_ = false;
    AtlasRect composedBase_{}, composedOver_{};
    Backdrop backdrop_;
    float clear_[3] = {0.0f, 0.0f, 0.0f};
    int32_t drawCalls_ = 0;
    DrawSavings savings_, lastSavings_;  // this frame's so far; the last presented frame's
    bool rendered_ = false;
    bool keepFrames_ = true;
    bool keepNext_ = false;
    bool lastKept_ = false;  // the last rendered frame is in the frame buffer
    bool plainDrawing_ = false;
    GLsync frameDone_ = nullptr;  // the frame in flight, drawn straight into the window
};

}  // namespace quorvale
