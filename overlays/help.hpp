// The help overlay (F1): every key and mouse action on a translucent panel in the middle of the
// window.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quorvale {

// The rows of the panel, from the table of bindings (input/) as they are bound now: what to
// press, and what it does.
const std::vector<std::pair<std::string, std::string>>& HelpRows();

// The panel's backdrop (drawn with the blended parts of the frame) and its text (with the text).
void DrawHelpBackdrop();
void DrawHelpText();

}  // namespace quorvale
