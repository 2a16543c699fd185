// The GL-free surface of recorder.hpp: keeps every primitive since the last Cls and draws nothing.
#pragma once

// Private to platform/: every header in platform/detail/ carries this guard, which only the kit's
// own target (and the suites that unit-test its internals) satisfy. Game code includes
// platform/kit.hpp; a new internal header goes in this folder with the same guard.
#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include "platform/detail/surface.hpp"

namespace quorvale {

class RecordingSurface final : public Surface {
public:
    // `refreshHertz`: a simulated display refreshing that often with vsync (0: none).
    explicit RecordingSurface(int32_t refreshHertz = 0) : refreshHertz_(refreshHertz) {}
    int32_t UseVsync() override { return refreshHertz_; }
    void BeginFrame(int32_t, int32_t, int32_t) override { primitives_.clear(); }
    void Submit(const DrawnPrimitive& primitive) override { primitives_.push_back(primitive); }
    void Present() override {}
    bool ReadFrame(Picture&, std::string& error) override {
        error = "the recording surface has no pixels";
        return false;
    }
    const std::vector<DrawnPrimitive>* Recorded() const override { return &primitives_; }
    void PollEvents(std::vector<ScriptEvent>& events) override {
        events.insert(events.end(), queued_.begin(), queued_.end());
        queued_.clear();
    }
    void Queue(const ScriptEvent& event) { queued_.push_back(event); }

private:
    int32_t refreshHertz_ = 0;
    std::vector<DrawnPrimitive> primitives_;
    std::vector<ScriptEvent> queued_;
};

}  // namespace quorvale
