// What the kit draws on: an SDL window or SDL's offscreen driver (both through the GL renderer),
// or the recorder of unit tests. The kit computes every primitive's final screen geometry; a
// surface only turns it into pixels (or keeps it).
#pragma once

// Private to platform/: every header in platform/detail/ carries this guard, which only the kit's
// own target (and the suites that unit-test its internals) satisfy. Game code includes
// platform/kit.hpp; a new internal header goes in this folder with the same guard.
#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include <cstdint>
#include <string>
#include <vector>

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
    virtual DrawSavings LastSavings() const { return {}; }
    // Returns once everything presented has been drawn.
    virtual void Finish() {}
    // The recorder's primitives; nullptr for other surfaces.
    virtual const std::vector<DrawnPrimitive>* Recorded() const { return nullptr; }
};

}  // namespace quorvale
