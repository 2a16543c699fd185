// quorvale-controls: prints the README's controls table, rendered from the table of bindings
// (input/bindings.cpp). scripts/update-readme-controls.sh puts it between the README's markers.
#include <cstdio>

#include "input/bindings.hpp"

int main() {
    std::fputs(quorvale::ControlsMarkdown().c_str(), stdout);
    return 0;
}
