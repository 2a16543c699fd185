// The sound output on SDL's audio device: SDL's own thread asks for samples and the game's fill
// mixes them there.
#include <SDL.h>
#include <dlfcn.h>

#include <memory>
#include <thread>

#include "platform/detail/surface_sdl.hpp"
#include "platform/kit.hpp"

namespace quorvale {
namespace {

constexpr int kRate = 48000;
constexpr Uint16 kDeviceFrames = 512;  // about 11 ms a call

// SDL's ALSA back end watches for plugged-in devices on a thread of its own that sleeps 100 ms at a
// time, and quitting the audio subsystem waits for that sleep to end. After a failed open (no sound
// card) nothing of the subsystem is in use, so it is quit on a thread of its own while the game
// starts, instead of holding the start for up to 100 ms. Every later call into SDL's audio, and
// SDL's own end, waits for it first (FinishAudioQuit).
struct AudioQuit {
    std::thread quitting;
    ~AudioQuit() {
        if (quitting.joinable()) quitting.join();
    }
};

AudioQuit& TheAudioQuit() {
    static AudioQuit quit;
    return quit;
}

void QuitAudioAside() {
    FinishAudioQuit();
    TheAudioQuit().quitting = std::thread([] { SDL_QuitSubSystem(SDL_INIT_AUDIO); });
}

struct SoundDevice {
    SoundFill fill = nullptr;
    void* user = nullptr;
    SDL_AudioDeviceID id = 0;
    bool failed = false;  // no device could be opened: the subsystem is quit aside

    ~SoundDevice() {
        if (id != 0) SDL_CloseAudioDevice(id);
        if (failed) {
            QuitAudioAside();
        } else {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
};

std::unique_ptr<SoundDevice>& TheDevice() {
    static std::unique_ptr<SoundDevice> device;
    return device;
}

// alsa-lib prints every problem it meets to standard error ("ALSA lib pcm.c:2666:(...) Unknown PCM
// default": eight such lines on a machine without a sound card) unless it is given a handler. SDL
// loads it at run time, so the program does the same and hands it one that says nothing, before
// SDL opens its audio: what went wrong comes back through SDL_GetError, and the program says it in
// its own one line. The library stays loaded while the program runs, so that SDL's later loading of
// it is this one, handler and all.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler handler);

void SayNothing(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/, const char* /*format*/,
                ...) {}

struct LibraryCloser {
    void operator()(void* library) const { dlclose(library); }
};

void QuietAlsa() {
    static const std::unique_ptr<void, LibraryCloser> alsa = [] {
        std::unique_ptr<void, LibraryCloser> library(dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL));
        if (library == nullptr) return library;  // no ALSA: nothing to quieten
        // dlsym answers an object pointer; POSIX has it hold a function's address.
        const auto set = reinterpret_cast<SetAlsaErrorHandler>(dlsym(library.get(), "snd_lib_error_set_handler"));
        if (set != nullptr) set(&SayNothing);
        return library;
    }();
}

void FillFromDevice(void* data, Uint8* stream, int bytes) {
    auto* device = static_cast<SoundDevice*>(data);
    device->fill(device->user, reinterpret_cast<int16_t*>(stream), static_cast<std::size_t>(bytes) / 4);
}

}  // namespace

void FinishAudioQuit() {
    AudioQuit& quit = TheAudioQuit();
    if (quit.quitting.joinable()) quit.quitting.join();
}

bool OpenSoundOutput(SoundFill fill, void* user, std::string& error) {
    CloseSoundOutput();
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    auto device = std::make_unique<SoundDevice>();
    device->fill = fill;
    device->user = user;
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = FillFromDevice;
    want.userdata = device.get();
    SDL_AudioSpec have{};
    // SDL converts to what the device takes: the mix is always 48 kHz stereo 16-bit.
    device->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device->id == 0) {
        error = SDL_GetError();
        device->failed = true;
        return false;
    }
    SDL_PauseAudioDevice(device->id, 0);
    TheDevice() = std::move(device);
    return true;
}

void CloseSoundOutput() {
    TheDevice().reset();
    FinishAudioQuit();
}

}  // namespace quorvale
