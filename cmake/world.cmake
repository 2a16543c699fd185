# The game's world without a window: the program quorvale-world (world/) runs the game headless
# through the kit's windowless back-end (platform/windowless/), so it needs no SDL, GL, X11 or
# sound device and builds for any architecture the compiler targets. It writes the same state
# JSON as `quorvale --headless --state`. It is built from the game's own libraries (CMakeLists.txt)
# in both ways in:
#
# - The native build adds it beside the game, its libraries compiled once for both programs.
# - QUORVALE_WORLD_ONLY builds it alone, with Chipmunk as every build compiles it and libpng, zlib
#   and pugixml from Debian's sources as the page does (cmake/source_libraries.cmake), for any
#   compiler: with the toolchain cmake/aarch64-linux-gnu.cmake it is the ARM64 world that
#   scripts/cross-check.sh runs under qemu against the x86-64 one.

# The kit without its window, GL renderer and sound device: what is left is SDL- and GL-free.
quorvale_library(kit_windowless SOURCES platform/*.cpp platform/windowless/*.cpp
                 EXCLUDE platform/surface_sdl.cpp platform/sound_sdl.cpp platform/system_window_size.cpp
                         platform/gl_api.cpp platform/gl_program.cpp platform/renderer.cpp platform/window_view.cpp
                 INTERNALS PLATFORM DEPENDS script PRIVATE dep::png output maths)

add_executable(quorvale-world world/main.cpp world/world_command_line.cpp)
target_link_libraries(quorvale-world PRIVATE quorvale_app)
# The game's libraries reach the windowless kit through quorvale_kit (CMakeLists.txt).
set_target_properties(quorvale-world PROPERTIES QUORVALE_WINDOWLESS ON)
