/*
 * Runs one frame of the game together with its overlays: notes, help, profile, debug view, pause,
 * the level editor and the replay mark. Keys are read first, since they decide whether the world
 * is played, played under the editor or shown still; then come the blended backdrops, the heads-up
 * display, the text and the flip. The session in the game state carries the switches, the grab and
 * the current note from one frame to the next. The grab is dropped before a restart, a level
 * change or a reset.
 */
#include "app/sandbox.hpp"

#include "app/controls.hpp"
#include "app/editor_host.hpp"
#include "app/game.hpp"
#include "app/grab.hpp"
#include "app/replay.hpp"
#include "app/screenshot.hpp"
#include "app/sound.hpp"
#include "editor/editor_session.hpp"
#include "input/bindings.hpp"
#include "overlays/debug_view.hpp"
#include "overlays/help.hpp"
#include "overlays/profile.hpp"
#include "overlays/status.hpp"
#include "platform/kit.hpp"
#include "platform/run_options.hpp"
#include "profiling/frame_profile.hpp"

namespace quorvale {
namespace {

constexpr int32_t kNoteMilliseconds = 1000;
constexpr int32_t kLevelNoteMilliseconds = 2000;

using Sandbox = SandboxSession;

Sandbox& TheSandbox() { return Game().sandbox; }

// Set before the first frame (a reset of the sandbox at the start keeps it).
bool& LevelToAnnounce() { return Game().levelToAnnounce; }

void ShowNote(Sandbox& s, Note note, int32_t milliseconds = kNoteMilliseconds) {
    s.note = std::move(note);
    // Added as unsigned so that a clock near its upper limit wraps instead of overflowing. A new
    // note replaces the one on show, whatever time that had left.
    s.noteUntil = static_cast<int32_t>(static_cast<uint32_t>(MillisecondClock()) + static_cast<uint32_t>(milliseconds));
}

// A map file by its file name, a built-in level by its own.
std::string LevelNameShown() {
    const std::string& name = ChosenLevel().name;
    // Both separators are looked for: "maps/town.tmx" and "maps\town.tmx" are each shown as
    // "town.tmx".
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

void ShowLevelName(Sandbox& s) { ShowNote(s, Note{"level: " + LevelNameShown(), false}, kLevelNoteMilliseconds); }

// A level that cannot be built leaves the game as it is, and the note says why.
void SwitchLevel(Sandbox& s, int32_t step) {
    // Dropped before the outcome is known, so a failed switch also lets go of what was held.
    s.grab.Drop();
    const std::string problem = StepBuiltInLevel(step);
    if (!problem.empty()) {
        ShowNote(s, Note{"Level not loaded: " + problem, true});
    } else {
        ShowLevelName(s);
    }
}

// Each press toggles: two presses within one frame cancel out.
bool ToggledBy(Action action) { return ActionPresses(action) % 2 == 1; }

void ReadSandboxKeys(Sandbox& s) {
    if (ToggledBy(Action::Help)) s.help = !s.help;
    if (ToggledBy(Action::Profile)) s.profile = !s.profile;
    // Three steps lead back to the same view, so only the remainder counts: four presses move on
    // by one.
    for (int32_t presses = ActionPresses(Action::DebugView) % 3; presses > 0; --presses)
        s.debugView = NextDebugView(s.debugView);
    if (ToggledBy(Action::Pause)) s.paused = !s.paused;
    // Read after the pause key, so that pausing and stepping within one frame of a running game
    // pauses it and still plays that frame.
    s.stepping = ActionPresses(Action::Step) > 0 && s.paused;
    // The editor is asked only when the key was pressed, and its refusal leaves the game
    // untouched.
    if (ActionPresses(Action::Restart) > 0 && Game().editor.MayDiscardEdits(Action::Restart)) {
        s.grab.Drop();
        RestartGame();
        RestartSound();
    }
    if (ActionPresses(Action::NextLevel) > 0 && Game().editor.MayDiscardEdits(Action::NextLevel)) {
        // Several presses in one frame move by one level; holding Shift goes backwards.
        SwitchLevel(s, KeyHeld(Key::Shift) != 0 ? -1 : 1);
    }
    // The request must come before the frame is drawn, while the picture is written only after the
    // flip.
    if (ActionPresses(Action::Screenshot) > 0) {
        s.screenshotAsked = true;
        KeepNextFrame();
    }
    if (std::optional<std::string> line = ReadSoundKeys()) ShowNote(s, Note{*line, false});
}

bool NoteShowing(const Sandbox& s) {
    // The sign of the wrapped difference decides, not a plain comparison. With the clock at
    // 2147483600 and a note of 1000 ms, noteUntil wraps to a negative number, yet the difference
    // is still 1000.
    return !s.note.text.empty() &&
           static_cast<int32_t>(static_cast<uint32_t>(s.noteUntil) - static_cast<uint32_t>(MillisecondClock())) > 0;
}

// The player's squid, for the debug view to ring; none once it is gone.
std::optional<DebugMark> PlayerMark() {
    // Each test guards the next one's dereference, so their order matters.
    if (!Game().PlayerSquid || !Game().PlayerSquid->_body || !Game().PlayerSquid->_ShapeSquid) return std::nullopt;
    return DebugMark{Game().PlayerSquid->_body->GetPosition(), Game().PlayerSquid->_ShapeSquid->GetRadius()};
}

// Everything blended comes before the heads-up text and everything written after it, so that the
// overlays add no run of their own to the frame's (tiles, objects, text).
void DrawOverlaysUnderText(const Sandbox& s) {
    DrawDebugView(s.debugView, TheWorld(), *Game().CurrentLevel->_FGLayer, PlayerMark());
    if (Game().editor.Editing()) Game().editor.Draw(GameForEditor());
    if (s.paused) DrawPausedBackdrop();
    if (s.profile) DrawProfileBackdrop(TheFrameProfile());
    if (s.help) DrawHelpBackdrop();
    if (NoteShowing(s)) DrawNoteBackdrop(s.note);
    DrawReplayBackdrop();
}

void DrawOverlayText(const Sandbox& s) {
    if (s.profile) DrawProfileText(TheFrameProfile(), CountWorld(TheWorld(), LastFrameDrawCalls()));
    if (Game().editor.Editing()) Game().editor.DrawText();
    if (s.help) DrawHelpText();
    if (NoteShowing(s)) DrawNoteText(s.note);
    DrawReplayText();
    if (s.paused) DrawPausedText();  // scaled letters: last, a run of their own
}

void WriteAskedScreenshot(Sandbox& s) {
    if (!s.screenshotAsked) return;
    // Cleared before saving, so that a failure is reported once and not tried again each frame.
    // The note appears from the next frame on, this one being already shown.
    s.screenshotAsked = false;
    const ScreenshotResult result = SaveScreenshotNow();
    ShowNote(s,
             result.error.empty() ? Note{"Screenshot " + result.name, false}
                                  : Note{"Screenshot failed: " + result.error, true});
}

}  // namespace

QuitAsked SandboxFrame() {
    Sandbox& s = TheSandbox();
    const Stopwatch frame;
    if (LevelToAnnounce()) {
        LevelToAnnounce() = false;
        ShowLevelName(s);
    }
    // Comes before the keys, so a note from a key pressed in the same frame replaces the editor's.
    if (std::optional<EditorNote> said = Game().editor.Frame(GameForEditor()))
        ShowNote(s, Note{said->text, said->isError}, said->milliseconds);
    ReadSandboxKeys(s);
    Cls();
    if (Game().editor.Editing()) {
        // The middle button picks tiles in the editor: nothing is grabbed.
        s.grab.Drop();
        s.grab.DiscardPresses();
    }
    if ((!s.paused || s.stepping) && Game().editor.Editing()) {
        ListenToWorld();
        if (PlayWorldUnderEditor(Game().editor.Camera()) == QuitAsked::Yes) return QuitAsked::Yes;
    } else if (!s.paused || s.stepping) {
        ListenToWorld();
        // Follows the mouse before the world moves; what is held may be removed during the play,
        // hence the check right after it.
        s.grab.Follow();
        // Quitting leaves at once: nothing more is drawn, flipped or timed for this frame.
        if (PlayWorld() == QuitAsked::Yes) return QuitAsked::Yes;
        s.grab.LetGoOfRemovedBody();
        if (TakeRefusedRelease()) ShowNote(s, Note{"No squid released: there is no room for one there", true});
    } else {
        // The world is not played here, so the quit key needs its own reading. Clicks made
        // meanwhile are thrown away, or they would act when play resumes.
        if (ReadQuitKey() == QuitAsked::Yes) return QuitAsked::Yes;
        DiscardWorldClicks();
        s.grab.DiscardPresses();
        ShowWorldStill();
    }
    HearFrame();
    DrawOverlaysUnderText(s);
    DrawHud();
    DrawOverlayText(s);
    const Stopwatch flip;
    Flip(-1);
    const double present = LastPresentMilliseconds();
    TheFrameProfile().Add(FramePart::Present, present);
    // Leaves out the time spent in Flip beyond the presenting itself: a frame of 20 ms whose flip
    // took 16, 2 of them presenting, counts as 20 - (16 - 2) = 6.
    TheFrameProfile().EndFrame(frame.Milliseconds() - (flip.Milliseconds() - present));
    WriteAskedScreenshot(s);
    return QuitAsked::No;
}

SandboxState CurrentSandboxState() {
    const Sandbox& s = TheSandbox();
    // Filled by position, in the order of SandboxState's fields. A note whose time has run out is
    // answered as empty text, though the session still holds it.
    return {s.paused,
            static_cast<int32_t>(s.debugView),
            s.profile,
            s.help,
            s.grab.Grabbing(),
            NoteShowing(s) ? s.note.text : std::string()};
}

void AnnounceLevel() { LevelToAnnounce() = true; }

void ResetSandbox() {
    // Lets go first, because the next line overwrites the grab along with the rest of the session.
    TheSandbox().grab.Drop();
    TheSandbox() = Sandbox{};
    TheFrameProfile().Clear();
}

}  // namespace quorvale
