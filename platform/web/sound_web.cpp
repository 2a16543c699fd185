// The sound output in the page: Web Audio, started by the page's first key press, click or touch
// (browsers keep an AudioContext silent until a person has acted on the page). The game's own
// mixer fills the buffers of a ScriptProcessorNode, which the browser calls on the page's one
// thread between frames: the same mixing as the native program's, with no second thread to
// share the heap with (an AudioWorklet would need the heap shared across threads).
#include <emscripten.h>

#include <cstdint>
#include <string>

#include "platform/kit.hpp"

namespace quorvale {
namespace {

struct WebSound {
    SoundFill fill = nullptr;
    void* user = nullptr;
};

WebSound& TheSound() {
    static WebSound sound;
    return sound;
}

// Sets up, once per page, the listeners that start the sound on the first input; answers 0 when
// the browser has no Web Audio.
// clang-format off
EM_JS(int, quorvale_web_sound_prepare, (), {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    if (Module.quorvaleSound) return 1;
    const sound = Module.quorvaleSound = { context: null, node: null, buffer: 0, frames: 2048 };
    const start = () => {
        if (!sound.context) {
            try {
                sound.context = new Context({ sampleRate: 48000 });
            } catch (e) {
                sound.context = new Context();  // the browser's own rate: the mix plays at 48 kHz regardless
            }
            sound.node = sound.context.createScriptProcessor(sound.frames, 0, 2);
            sound.buffer = Module._malloc(sound.frames * 4);
            sound.node.onaudioprocess = (event) => {
                const out = event.outputBuffer;
                const n = Math.min(out.length, sound.frames);
                const left = out.getChannelData(0), right = out.getChannelData(1);
                Module._quorvale_sound_fill(sound.buffer, n);
                const at = sound.buffer >> 1;
                for (let i = 0; i < n; ++i) {
                    left[i] = HEAP16[at + 2 * i] / 32768;
                    right[i] = HEAP16[at + 2 * i + 1] / 32768;
                }
            };
            sound.node.connect(sound.context.destination);
        }
        if (sound.context.state !== 'running') sound.context.resume();
    };
    for (const type of ['keydown', 'mousedown', 'pointerdown', 'touchstart']) {
        window.addEventListener(type, start, { capture: true, passive: true });
    }
    return 1;
});
// clang-format on

}  // namespace

bool OpenSoundOutput(SoundFill fill, void* user, std::string& error) {
    if (quorvale_web_sound_prepare() == 0) {
        error = "this browser has no Web Audio";
        return false;
    }
    TheSound() = {fill, user};
    return true;
}

// The context stays, so that the next run (a restart) sounds without another input; until then
// the buffers are silent.
void CloseSoundOutput() { TheSound() = {}; }

}  // namespace quorvale

extern "C" {

// Called by the page's sound node: `frames` stereo samples into `interleaved` (exported, as every
// quorvale_* function of the page's sources is: cmake/web.cmake).
void quorvale_sound_fill(int16_t* interleaved, int frames) {
    const quorvale::WebSound& sound = quorvale::TheSound();
    const auto count = static_cast<std::size_t>(frames > 0 ? frames : 0);
    if (sound.fill) {
        sound.fill(sound.user, interleaved, count);
    } else {
        for (std::size_t i = 0; i < 2 * count; ++i) interleaved[i] = 0;
    }
}

}  // extern "C"
