// Shows the game's frame in a window of any size: a pass of its own after the renderer has drawn
// the frame into its texture. The frame is placed by a Letterbox; whole-number scales sample the
// nearest texel (every frame pixel becomes an exact k x k block), other scales above 1 are
// sharp-bilinear (each texel flat, with a linear seam one window pixel wide where it meets the
// next) so edges neither blur nor shimmer, and scales below 1 take the mean of the texels each
// window pixel covers (no row or column dropped). The bars are cleared black. The desktop window
// and the page's canvas both show the frame through it.
//
// It can also keep what it showed in a target of its own, the size of the drawable: the window
// as presented, bars included, for window shots and for headless runs, whose window is simulated.
#pragma once

// Private to platform/: every header in platform/detail/ carries this guard, which only the kit's
// own target (and the suites that unit-test its internals) satisfy. Game code includes
// platform/kit.hpp; a new internal header goes in this folder with the same guard.
#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include <cstdint>
#include <string>

#include "platform/detail/gl_api.hpp"
#include "platform/detail/letterbox.hpp"
#include "platform/picture.hpp"

namespace quorvale {

class WindowView {
public:
    // The GL context must be current for the view's whole life, its destructor included.
    explicit WindowView(const GlApi& gl) : gl_(gl) {}
    ~WindowView();
    WindowView(const WindowView&) = delete;
    WindowView& operator=(const WindowView&) = delete;

    bool Init(std::string& error);
    // The frame: its texture (frame-sized, bottom row first as GL keeps it) and its framebuffer.
    struct FrameSource {
        GLuint texture = 0;
        GLuint framebuffer = 0;
    };
    // Draws the frame into `framebuffer` (0 is the window), whose size is the box's drawable. One
    // to one it is a plain copy.
    void Draw(const FrameSource& frame, const Letterbox& box, GLuint framebuffer);
    // The kept window: a framebuffer of the given size (made or remade on demand). 0 when that
    // size is beyond MaxKeptSide or GL could not make it; ReadKept then says why.
    GLuint KeptTarget(int32_t width, int32_t height);
    // The largest side a kept window can have here: this GL's renderbuffer and viewport limits,
    // and at most kMaxDrawableSide.
    int32_t MaxKeptSide() const { return maxKeptSide_; }
    // Copies the kept window to the default framebuffer, one to one.
    void ShowKept();
    // The kept window's pixels, top row first. Fails with a reason, never aborts, when the window
    // could not be kept or its pixels do not fit in memory.
    bool ReadKept(Picture& picture, std::string& error);

private:
    struct Program {
        GLuint id = 0;
        GLint scale = -1;
        GLint frameSize = -1;
        GLint sharpness = -1;
    };
    bool Build(Program& program, const char* defines, std::string& error);
    void ReleaseKept();

    const GlApi& gl_;
    Program nearest_, box_, wideBox_, sharp_;
    GLuint vao_ = 0, vbo_ = 0;
    GLuint keptFbo_ = 0, keptColour_ = 0;
    int32_t keptWidth_ = 0, keptHeight_ = 0;
    bool keptDrawn_ = false;
    int32_t maxKeptSide_ = 0;
    std::string keptRefused_;  // why the last kept window asked for could not be made
};

}  // namespace quorvale
