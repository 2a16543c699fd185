# The game's world without a window: the program quorvale-world (world/) runs the game headless
# through the kit's windowless back-end (platform/windowless/), so it needs no SDL, GL, X11 or
# sound device and builds for any architecture the compiler targets. It writes the same state
# JSON as `quorvale --headless --state`. Two ways in:
#
# - The native build adds it beside the game, from the game's own compiled code.
# - QUORVALE_WORLD_ONLY builds it alone from the sources, Chipmunk as every build compiles it and
#   libpng, zlib and pugixml from Debian's sources as the page does (cmake/source_libraries.cmake),
#   for any compiler: with the toolchain cmake/aarch64-linux-gnu.cmake it is the ARM64 world
#   that scripts/cross-check.sh runs under qemu against the x86-64 one.

# The kit without its window, GL renderer and sound device: what is left is SDL- and GL-free.
file(GLOB WORLD_KIT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/*.cpp
     ${CMAKE_SOURCE_DIR}/platform/windowless/*.cpp)
foreach(windowed surface_sdl sound_sdl system_window_size gl_api gl_program renderer window_view)
  list(REMOVE_ITEM WORLD_KIT_SOURCES ${CMAKE_SOURCE_DIR}/platform/${windowed}.cpp)
endforeach()
set(WORLD_ENTRY ${CMAKE_SOURCE_DIR}/world/main.cpp ${CMAKE_SOURCE_DIR}/world/world_command_line.cpp)
set(WORLD_LIBRARIES quorvale_physics quorvale_maps quorvale_output quorvale_audio quorvale_settings
    quorvale_profiling quorvale_maths quorvale_script)

if(QUORVALE_WORLD_ONLY)
  include(cmake/source_libraries.cmake)
  set(WORLD_PNG debian_png)
  set(WORLD_ZLIB debian_zlib)

  file(GLOB PHYSICS_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/physics/*.cpp)
  add_library(quorvale_physics STATIC ${PHYSICS_SOURCES})
  target_include_directories(quorvale_physics PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(quorvale_physics PRIVATE QUORVALE_PHYSICS_INTERNALS)
  target_link_libraries(quorvale_physics PRIVATE quorvale_chipmunk)

  add_library(quorvale_profiling STATIC ${CMAKE_SOURCE_DIR}/profiling/frame_profile.cpp)
  target_include_directories(quorvale_profiling PUBLIC ${CMAKE_SOURCE_DIR})

  # The game's code as the native build's quorvale_game holds it, and the links' codec.
  file(GLOB WORLD_GAME_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tiles/*.cpp ${CMAKE_SOURCE_DIR}/level/*.cpp
       ${CMAKE_SOURCE_DIR}/editor/*.cpp ${CMAKE_SOURCE_DIR}/objects/*.cpp ${CMAKE_SOURCE_DIR}/app/*.cpp
       ${CMAKE_SOURCE_DIR}/overlays/*.cpp ${CMAKE_SOURCE_DIR}/input/*.cpp)
  list(REMOVE_ITEM WORLD_GAME_SOURCES ${CMAKE_SOURCE_DIR}/app/main.cpp)
  add_library(quorvale_world STATIC ${WORLD_GAME_SOURCES} ${CMAKE_SOURCE_DIR}/share/run_link.cpp
              ${CMAKE_SOURCE_DIR}/share/packed_script.cpp ${EMBED_CPP} ${EMBED_LEVELS_CPP})
  target_compile_definitions(quorvale_world PRIVATE QUORVALE_VERSION="${PROJECT_VERSION}" QUORVALE_MAP_FILES=1)
else()
  set(WORLD_PNG PkgConfig::PNG)
  set(WORLD_ZLIB ZLIB::ZLIB)
  # The very objects the game is linked from (quorvale_game, quorvale_input, quorvale_share), with
  # the kit below.
  add_library(quorvale_world STATIC $<TARGET_OBJECTS:quorvale_game> $<TARGET_OBJECTS:quorvale_input>
              $<TARGET_OBJECTS:quorvale_share>)
endif()

add_library(quorvale_kit_windowless STATIC ${WORLD_KIT_SOURCES})
target_include_directories(quorvale_kit_windowless PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(quorvale_kit_windowless PRIVATE QUORVALE_PLATFORM_INTERNALS)
target_link_libraries(quorvale_kit_windowless PUBLIC quorvale_script PRIVATE ${WORLD_PNG} quorvale_output)

target_include_directories(quorvale_world PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(quorvale_world PUBLIC quorvale_kit_windowless ${WORLD_LIBRARIES} PRIVATE ${WORLD_ZLIB})

add_executable(quorvale-world ${WORLD_ENTRY})
target_link_libraries(quorvale-world PRIVATE quorvale_world)
