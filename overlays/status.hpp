// Marks of the sandbox's state: "PAUSED" at the top of the window while the world stands still,
// and a short note at the bottom (a screenshot written, or why it could not be).
#pragma once

#include <string>

namespace quorvale {

struct Note {
    std::string text;
    bool isError = false;
};

void DrawPausedBackdrop();
// Drawn last in the frame: its big letters are scaled, a run of their own.
void DrawPausedText();
void DrawNoteBackdrop(const Note& note);
void DrawNoteText(const Note& note);

}  // namespace quorvale
