// Input scripts: the text form of a run's input, one event a line ("FRAME event [args]"), read
// and written here for --input, --record, links (share/) and the page. Plain code: it needs
// neither the kit nor the game, only the kit's numbering of the gamepad's axes and buttons.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace quorvale {

// One line of an input script: "FRAME event [args]".
struct ScriptEvent {
    enum class Kind {
        KeyDown,
        KeyUp,
        MouseMove,
        MouseDown,
        MouseUp,
        Close,
        WindowSize,
        FocusLost,
        FocusGained,
        Hidden,
        Shown,
        PadAxis,
        PadDown,
        PadUp,
    };
    int32_t frame = 0;
    Kind kind = Kind::KeyDown;
    int32_t a = 0;  // key code, button, x (window points), width, pad axis or pad button
    int32_t b = 0;  // y of a mouse-move, height of a window-size, value of a pad-axis
};

struct ScriptParse {
    std::vector<ScriptEvent> events;  // in file order
    std::string error;                // "file:line: problem" when the script is malformed
};

// Reads an input script. Never throws; a malformed line stops the reading with an error naming
// `fileName` and the line number.
ScriptParse ParseInputScript(std::istream& in, const std::string& fileName);
// Reads an input script held in memory, byte for byte as ParseInputScript reads a file's bytes
// (NULs included), without copying them.
ScriptParse ParseInputScriptBytes(std::string_view bytes, const std::string& fileName);
// Reads the input script file at `path`. A file that cannot be read (missing, a folder, a read
// error part way) gives a one-line error naming it, as a malformed line does.
ScriptParse ReadInputScriptFile(const std::string& path);
// Writes events in the script format, so that the result parses back to the same events.
void WriteInputScript(std::ostream& out, const std::vector<ScriptEvent>& events);
std::string InputScriptText(const std::vector<ScriptEvent>& events);

}  // namespace quorvale
