// What the kit draws on: an SDL window, SDL's offscreen driver or a page's canvas (all through the
// GL renderer), or the recorder of unit tests. The kit computes every primitive's final screen
// geometry; a surface only turns it into pixels (or keeps it).
#pragma once

// Private to platform/: every header in platform/detail/ carries this guard, which only the kit's
// own target (and the suites that unit-test its internals) satisfy. Game code includes
// platform/kit.hpp; a new internal header goes in this folder with the same guard.
#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/detail/letterbox.hpp"
#include "platform/picture.hpp"
#include "platform/recorder.hpp"
#include "platform/run_options.hpp"

namespace quorvale {

class Surface {
public:
    Surface() = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    virtual ~Surface() = default;

    // Cls: starts a new frame that will be filled with the clear colour.
    virtual void BeginFrame(int32_t red, int32_t green, int32_t blue) = 0;
    virtual void Submit(const DrawnPrimitive& primitive) = 0;
    // Flip: shows what was drawn since BeginFrame.
    virtual void Present() = 0;
    // Appends the window's input events since the last call (none for headless surfaces).
    virtual void PollEvents(std::vector<ScriptEvent>& /*events*/) {}
    // The last presented frame, top row first; false with a reason when there is none.
    virtual bool ReadFrame(Picture& picture, std::string& error) = 0;
    virtual int32_t LastDrawCalls() const { return 0; }
    // The next presented frame is kept for ReadFrame, even by a surface that keeps no frames.
    virtual void KeepNextFrame() {}
    virtual DrawSavings LastSavings() const { return {}; }
    // Returns once everything presented has been drawn.
    virtual void Finish() {}
    // What draws its frames: "cpu", "gl", or "" for a surface that draws nothing.
    virtual const char* RendererName() const { return ""; }
    // The recorder's primitives; nullptr for other surfaces.
    virtual const std::vector<DrawnPrimitive>* Recorded() const { return nullptr; }

    // --- The window around the frame ---
    // Its size in points and its drawable in pixels, now.
    virtual WindowGeometry Geometry() const { return geometry_; }
    // A new window size in points (a resize); the drawable follows.
    virtual void SetWindowSize(int32_t width, int32_t height) {
        geometry_ = WindowGeometry{width, height, width, height};
    }
    virtual void SetFullscreen(bool /*on*/) {}
    virtual bool Fullscreen() const { return false; }
    // The whole window as last presented, bars included, at its drawable size.
    virtual bool ReadWindow(Picture& /*picture*/, std::string& error) {
        error = "this surface keeps no window";
        return false;
    }
    // Waits up to `milliseconds` for window events and appends them (a hidden window's idle).
    virtual void WaitEvents(std::vector<ScriptEvent>& events, int32_t /*milliseconds*/) { PollEvents(events); }
    // Shows the last presented frame once more, waiting for the display's next refresh (vsync).
    virtual void PresentAgain() {}
    // Presents in step with the display where it can: the display's refresh rate, or 0 without vsync.
    virtual int32_t UseVsync() { return 0; }

protected:
    WindowGeometry geometry_;
};

// The window of this build, drawn by the GL renderer: an SDL window or SDL's offscreen driver
// (surface_sdl.cpp), or the page's canvas in the browser build (web/surface_web.cpp). nullptr with
// a one-line reason when none can be had.
struct WindowRequest;
std::unique_ptr<Surface> OpenWindowSurface(const WindowRequest& request, std::string& error);

}  // namespace quorvale
