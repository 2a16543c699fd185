// The kit's back-end for a build with no window system, no GL and no sound device (the world
// program, cmake/world.cmake): a headless run only. The kit computes every primitive's place as
// it always does and this surface draws none of them; the window around the frame is simulated
// as SDL's headless one is (simulated_window.hpp), so a script's pointer lands where it does there
// and moves the same world. The mixed sound is still had offline (--audio-out).
#include <memory>
#include <string>
#include <vector>

#include "platform/detail/simulated_window.hpp"
#include "platform/detail/surface.hpp"
#include "platform/detail/surface_sdl.hpp"
#include "platform/kit.hpp"

namespace quorvale {
namespace {

class WindowlessSurface final : public Surface {
public:
    explicit WindowlessSurface(const WindowRequest& request)
        : window_(request.frameWidth, request.frameHeight, request.windowWidth, request.windowHeight,
                  request.pixelRatio),
          refreshHertz_(request.refreshHertz) {
        window_.SetFullscreen(request.fullscreen);
    }

    void BeginFrame(int32_t, int32_t, int32_t) override {}
    void Submit(const DrawnPrimitive&) override {}
    void Present() override {}
    bool ReadFrame(Picture&, std::string& error) override {
        error = "this build draws no pixels (it has no renderer)";
        return false;
    }
    int32_t UseVsync() override { return refreshHertz_; }

    WindowGeometry Geometry() const override { return window_.Geometry(); }
    void SetWindowSize(int32_t width, int32_t height) override { window_.Resize(width, height); }
    void SetFullscreen(bool on) override { window_.SetFullscreen(on); }
    bool Fullscreen() const override { return window_.Fullscreen(); }

private:
    SimulatedWindow window_;
    int32_t refreshHertz_ = 0;
};

}  // namespace

std::unique_ptr<Surface> OpenWindowSurface(const WindowRequest& request, std::string& error) {
    if (!request.headless) {
        error = "this build has no window: it runs headless only";
        return nullptr;
    }
    return std::make_unique<WindowlessSurface>(request);
}

bool OpenSoundOutput(SoundFill, void*, std::string& error) {
    error = "this build has no sound device (--audio-out still writes the run's sound)";
    return false;
}

void CloseSoundOutput() {}

}  // namespace quorvale
