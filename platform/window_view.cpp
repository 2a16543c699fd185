#include "platform/detail/window_view.hpp"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/detail/gl_program.hpp"
#include "platform/run_options.hpp"

namespace quorvale {
namespace {

// One quad over the viewport, from four corners (0..1).
const char* const kVertexShaderBody = R"(
in vec2 aCorner;
void main() {
    gl_Position = vec4(aCorner * 2.0 - 1.0, 0.0, 1.0);
}
)";
constexpr float kCorners[] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};

// Texel coordinates come from the fragment's own window position, which is exact, rather than from
// an interpolated varying: at whole scales every fragment must land on its texel without rounding.
//   NEAREST: the texel under the fragment's centre.
//   BOX_TAPS (scales below 1): the mean of the texels the window pixel covers, each by the area it
//   covers, so that no row or column of the frame is left out (thin letters survive). A window
//   pixel touches at most 3 texels a side from 1/2 x up (the common case, one program) and at
//   most 8 down to 1/7 x (the other); below that only its first 8 x 8 count.
//   otherwise sharp-bilinear: within a texel the colour is flat except for a seam one window pixel
//   wide at its edges, where it blends linearly into the neighbour. (With the seam as wide as one
//   whole-factor step instead, every scale between 1 and 2 would be plain bilinear: blurred.)
const char* const kFragmentShaderBody = R"(
uniform sampler2D uFrame;
uniform vec2 uFrameSize;
uniform vec4 uPlace;       // the picture's origin (GL window coordinates) and its scale
uniform float uSharpness;  // window pixels per texel, at least 1 (1: plain bilinear)
out vec4 fragColor;
void main() {
    vec2 texel = (gl_FragCoord.xy - uPlace.xy) / uPlace.zw;
#if defined(NEAREST)
    fragColor = texelFetch(uFrame, clamp(ivec2(floor(texel)), ivec2(0), ivec2(uFrameSize) - 1), 0);
#elif defined(BOX_TAPS)
    // Fixed loops: texels outside the window pixel weigh 0.
    vec2 low = (gl_FragCoord.xy - 0.5 - uPlace.xy) / uPlace.zw;
    vec2 high = (gl_FragCoord.xy + 0.5 - uPlace.xy) / uPlace.zw;
    vec2 first = floor(low);
    vec4 sum = vec4(0.0);
    float weights = 0.0;
    for (int j = 0; j < BOX_TAPS; ++j) {
        float y = first.y + float(j);
        float wy = max(0.0, min(high.y, y + 1.0) - max(low.y, y));
        for (int i = 0; i < BOX_TAPS; ++i) {
            float x = first.x + float(i);
            float wx = max(0.0, min(high.x, x + 1.0) - max(low.x, x));
            ivec2 at = clamp(ivec2(int(x), int(y)), ivec2(0), ivec2(uFrameSize) - 1);
            sum += wx * wy * texelFetch(uFrame, at, 0);
            weights += wx * wy;
        }
    }
    fragColor = sum / max(weights, 1e-6);
#else
    vec2 whole = floor(texel);
    vec2 fromCentre = fract(texel) - 0.5;
    float flatPart = 0.5 - 0.5 / uSharpness;
    vec2 f = (fromCentre - clamp(fromCentre, -flatPart, flatPart)) * uSharpness + 0.5;
    fragColor = texture(uFrame, (whole + f) / uFrameSize);
#endif
    fragColor.a = 1.0;
}
)";

}  // namespace

WindowView::~WindowView() {
    ReleaseKept();
    if (vbo_ != 0) gl_.DeleteBuffers(1, &vbo_);
    if (vao_ != 0) gl_.DeleteVertexArrays(1, &vao_);
    for (const Program* program : {&nearest_, &box_, &wideBox_, &sharp_}) {
        if (program->id != 0) gl_.DeleteProgram(program->id);
    }
}

bool WindowView::Build(Program& program, const char* defines, std::string& error) {
    program.id = BuildGlProgram(gl_,
                                std::string(kShaderHeader) + kVertexShaderBody,
                                std::string(kShaderHeader) + defines + kFragmentShaderBody,
                                {"aCorner"},
                                "the window's shader",
                                error);
    if (program.id == 0) return false;
    gl_.UseProgram(program.id);
    gl_.Uniform1i(gl_.GetUniformLocation(program.id, "uFrame"), 0);
    program.scale = gl_.GetUniformLocation(program.id, "uPlace");
    program.frameSize = gl_.GetUniformLocation(program.id, "uFrameSize");
    program.sharpness = gl_.GetUniformLocation(program.id, "uSharpness");
    return true;
}

bool WindowView::Init(std::string& error) {
    if (!Build(nearest_, "#define NEAREST\n", error) || !Build(box_, "#define BOX_TAPS 3\n", error) ||
        !Build(wideBox_, "#define BOX_TAPS 8\n", error) || !Build(sharp_, "", error)) {
        return false;
    }
    // A buffer for the corners rather than none at all: drawing without attributes is legal but
    // an unusual path in drivers, and software GL has misbehaved on it.
    gl_.GenVertexArrays(1, &vao_);
    gl_.BindVertexArray(vao_);
    gl_.GenBuffers(1, &vbo_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl_.BufferData(GL_ARRAY_BUFFER, sizeof kCorners, kCorners, GL_STATIC_DRAW);
    gl_.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl_.EnableVertexAttribArray(0);
    GLint renderbuffer = 0;
    GLint viewport[2] = {0, 0};
    gl_.GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    gl_.GetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    maxKeptSide_ = std::min({kMaxDrawableSide, renderbuffer, viewport[0], viewport[1]});
    if (gl_.GetError() != GL_NO_ERROR) {
        error = "OpenGL reported an error while setting up the window";
        return false;
    }
    return true;
}

void WindowView::Draw(const FrameSource& frame, const Letterbox& box, GLuint framebuffer) {
    const int32_t dw = box.window.drawableWidth, dh = box.window.drawableHeight;
    if (framebuffer == keptFbo_ && keptFbo_ != 0) keptDrawn_ = true;
    if (box.Identity()) {
        // One to one: a copy, exactly the frame.
        gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, frame.framebuffer);
        gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        gl_.BlitFramebuffer(0, 0, dw, dh, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl_.Viewport(0, 0, dw, dh);
    gl_.Disable(GL_BLEND);
    gl_.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl_.Clear(GL_COLOR_BUFFER_BIT);
    // GL counts rows from the bottom; the box from the top.
    const int32_t glY = dh - box.y - box.height;
    gl_.Viewport(box.x, glY, box.width, box.height);
    const double leastScale =
        std::min(static_cast<double>(box.width) / box.frameWidth, static_cast<double>(box.height) / box.frameHeight);
    const Program& program = box.whole ? nearest_ : box.scale >= 1.0 ? sharp_ : leastScale >= 0.5 ? box_ : wideBox_;
    gl_.UseProgram(program.id);
    gl_.Uniform2f(program.frameSize, static_cast<float>(box.frameWidth), static_cast<float>(box.frameHeight));
    gl_.Uniform4f(program.scale,
                  static_cast<float>(box.x),
                  static_cast<float>(glY),
                  static_cast<float>(box.width) / static_cast<float>(box.frameWidth),
                  static_cast<float>(box.height) / static_cast<float>(box.frameHeight));
    gl_.Uniform1f(program.sharpness, static_cast<float>(std::max(box.scale, 1.0)));
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, frame.texture);
    gl_.BindVertexArray(vao_);
    gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl_.Viewport(0, 0, dw, dh);
}

void WindowView::ReleaseKept() {
    if (keptFbo_ != 0) gl_.DeleteFramebuffers(1, &keptFbo_);
    if (keptColour_ != 0) gl_.DeleteRenderbuffers(1, &keptColour_);
    keptFbo_ = keptColour_ = 0;
    keptWidth_ = keptHeight_ = 0;
    keptDrawn_ = false;
    keptRefused_.clear();
}

GLuint WindowView::KeptTarget(int32_t width, int32_t height) {
    if (keptFbo_ != 0 && width == keptWidth_ && height == keptHeight_) return keptFbo_;
    if (keptFbo_ == 0 && !keptRefused_.empty() && width == keptWidth_ && height == keptHeight_) return 0;
    ReleaseKept();
    keptWidth_ = width;
    keptHeight_ = height;
    const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (width <= 0 || height <= 0 || width > maxKeptSide_ || height > maxKeptSide_) {
        keptRefused_ = "the window's drawable, " + size + ", is beyond what can be kept (at most " +
                       std::to_string(maxKeptSide_) + " a side)";
        return 0;
    }
    gl_.GenRenderbuffers(1, &keptColour_);
    gl_.BindRenderbuffer(GL_RENDERBUFFER, keptColour_);
    gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl_.GenFramebuffers(1, &keptFbo_);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, keptFbo_);
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, keptColour_);
    // Storage the driver could not give (out of memory) leaves the framebuffer incomplete.
    const bool complete = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        ReleaseKept();
        keptWidth_ = width;
        keptHeight_ = height;
        keptRefused_ = "OpenGL could not keep the window's drawable, " + size;
        return 0;
    }
    return keptFbo_;
}

void WindowView::ShowKept() {
    if (keptFbo_ == 0) return;
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, keptFbo_);
    gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl_.BlitFramebuffer(0, 0, keptWidth_, keptHeight_, 0, 0, keptWidth_, keptHeight_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool WindowView::ReadKept(Picture& picture, std::string& error) {
    if (!keptRefused_.empty()) {
        error = keptRefused_;
        return false;
    }
    if (!keptDrawn_) {
        error = "no window has been presented yet";
        return false;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(keptWidth_) * 4;
    const std::size_t rows = static_cast<std::size_t>(keptHeight_);
    // One buffer, turned over in place: a window at the largest drawable is 1 GiB of RGBA.
    try {
        picture.rgba.assign(rowBytes * rows, 0);
    } catch (const std::bad_alloc&) {
        picture = Picture{};
        error = "not enough memory to read back the window's " + std::to_string(keptWidth_) + " x " +
                std::to_string(keptHeight_) + " pixels";
        return false;
    }
    picture.width = keptWidth_;
    picture.height = keptHeight_;
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, keptFbo_);
    gl_.ReadBuffer(GL_COLOR_ATTACHMENT0);
    gl_.ReadPixels(0, 0, keptWidth_, keptHeight_, GL_RGBA, GL_UNSIGNED_BYTE, picture.rgba.data());
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL's rows run from the bottom.
    for (std::size_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
        const auto topRow = picture.rgba.begin() + static_cast<std::ptrdiff_t>(top * rowBytes);
        std::swap_ranges(topRow,
                         topRow + static_cast<std::ptrdiff_t>(rowBytes),
                         picture.rgba.begin() + static_cast<std::ptrdiff_t>(bottom * rowBytes));
    }
    if (gl_.GetError() != GL_NO_ERROR) {
        error = "OpenGL could not read the window back";
        return false;
    }
    return true;
}

}  // namespace quorvale
