# The browser build, configured with emcmake (Makefile target `web`): the game's sources with the
# web back-end of the kit, linked against libpng and zlib (and pugixml for maps/) compiled here from Debian's
# source packages (scripts/web-sources.sh unpacks them into QUORVALE_WEB_SOURCES), and Chipmunk as
# every build compiles it (cmake/chipmunk.cmake). The output is the page: index.html, quorvale.js and
# quorvale.wasm in QUORVALE_WEB_OUT.

set(QUORVALE_WEB_OUT "${CMAKE_SOURCE_DIR}/build/web" CACHE PATH "Where the page is written")

# libpng, zlib, pugixml and maps/ as the page's build and the world program's for another
# architecture both compile them.
include(cmake/source_libraries.cmake)

# --- The game --------------------------------------------------------------------------------
# C++ exceptions are caught wherever the code catches them, as natively: the map and level readers
# throw their one-line errors (MapError), which the functions the page calls catch and answer as
# values. Nothing else throws through a frame: a run's end is a value (app/frame.hpp).
set(WEB_CATCHING -fexceptions)

file(GLOB WEB_PLATFORM_SOURCES CONFIGURE_DEPENDS platform/*.cpp platform/web/*.cpp)
list(REMOVE_ITEM WEB_PLATFORM_SOURCES "${CMAKE_SOURCE_DIR}/platform/surface_sdl.cpp"
     "${CMAKE_SOURCE_DIR}/platform/sound_sdl.cpp" "${CMAKE_SOURCE_DIR}/platform/system_window_size.cpp"
     "${CMAKE_SOURCE_DIR}/platform/user_file.cpp")
add_library(quorvale_platform STATIC ${WEB_PLATFORM_SOURCES})
target_include_directories(quorvale_platform PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(quorvale_platform PRIVATE QUORVALE_PLATFORM_INTERNALS)
target_link_libraries(quorvale_platform PUBLIC quorvale_script PRIVATE debian_png quorvale_output)
# WebAssembly's 128-bit SIMD for the CPU renderer's fast paths (__wasm_simd128__), in the kit alone.
target_compile_options(quorvale_platform PRIVATE -msimd128)

file(GLOB PHYSICS_SOURCES CONFIGURE_DEPENDS physics/*.cpp)
add_library(quorvale_physics STATIC ${PHYSICS_SOURCES})
target_include_directories(quorvale_physics PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(quorvale_physics PRIVATE QUORVALE_PHYSICS_INTERNALS)
target_link_libraries(quorvale_physics PRIVATE quorvale_chipmunk)

# Runs as text for links, through the same zlib the pictures use.
add_library(quorvale_share STATIC share/run_link.cpp share/packed_script.cpp)
target_link_libraries(quorvale_share PUBLIC quorvale_script PRIVATE debian_zlib)

# Where a frame's time goes (profiling/): filled by the frame loop (app/), read by the profile
# overlay (overlays/); it needs nothing but the standard library.
add_library(quorvale_profiling STATIC profiling/frame_profile.cpp)
target_include_directories(quorvale_profiling PUBLIC ${CMAKE_SOURCE_DIR})

file(GLOB GAME_SOURCES CONFIGURE_DEPENDS tiles/*.cpp level/*.cpp editor/*.cpp objects/*.cpp app/*.cpp overlays/*.cpp)
list(REMOVE_ITEM GAME_SOURCES ${CMAKE_SOURCE_DIR}/app/main.cpp)
add_library(quorvale_game STATIC ${GAME_SOURCES} ${EMBED_CPP} ${EMBED_LEVELS_CPP})
target_link_libraries(quorvale_game PUBLIC quorvale_profiling)
target_link_libraries(quorvale_game PUBLIC quorvale_platform quorvale_physics quorvale_output quorvale_audio
                      quorvale_settings quorvale_maps quorvale_share quorvale_maths)
target_compile_definitions(quorvale_game PRIVATE QUORVALE_VERSION="${PROJECT_VERSION}")

foreach(target quorvale_maps quorvale_platform quorvale_physics quorvale_maths quorvale_script quorvale_share
               quorvale_profiling quorvale_game quorvale_output quorvale_audio quorvale_settings)
  target_compile_options(${target} PRIVATE ${WEB_CATCHING})
endforeach()

file(GLOB WEB_APP_SOURCES CONFIGURE_DEPENDS app/web/*.cpp)
add_executable(quorvale ${WEB_APP_SOURCES})
target_compile_options(quorvale PRIVATE ${WEB_CATCHING})
target_link_libraries(quorvale PRIVATE quorvale_game)
set_target_properties(quorvale PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${QUORVALE_WEB_OUT}")
target_link_options(quorvale PRIVATE
  ${WEB_CATCHING}
  -sENVIRONMENT=web
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  "-sEXPORTED_FUNCTIONS=[_main,_malloc,_free,_quorvale_run,_quorvale_script_limit,_quorvale_state,_quorvale_frames,_quorvale_running,_quorvale_unsaved,_quorvale_step,_quorvale_step_limit,_quorvale_frame,_quorvale_hold_key,_quorvale_release_squid,_quorvale_sound_fill,_quorvale_drop_file,_quorvale_play_dropped,_quorvale_replay,_quorvale_share,_quorvale_replay_frames,_quorvale_replay_diverged,_quorvale_seek,_quorvale_replay_pause,_quorvale_take_over,_quorvale_cpu_kernel_mismatches]"
  "-sEXPORTED_RUNTIME_METHODS=[ccall,cwrap,HEAPU8]")

# The page itself is ours (Debian packages no HTML minifier for Emscripten's shell page).
add_custom_command(TARGET quorvale POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "${CMAKE_SOURCE_DIR}/web/index.html" "${QUORVALE_WEB_OUT}/index.html"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "${CMAKE_SOURCE_DIR}/web/touch_controls.js" "${QUORVALE_WEB_OUT}/touch_controls.js")

# --- The whole page optimised as one ---------------------------------------------------------
# -O3 for every library (the C libraries' own -O2 above included) and link-time optimisation
# across all of them. Neither changes a floating-point result: WebAssembly has no fused
# multiply-add to contract into, and nothing here relaxes IEEE arithmetic (no fast-math).
set(WEB_WHOLE_PAGE_OPTIMISATION -O3 -flto)
foreach(target debian_zlib debian_png quorvale_chipmunk debian_pugixml quorvale_maps quorvale_platform quorvale_physics quorvale_maths quorvale_script quorvale_share quorvale_profiling
               quorvale_game quorvale_output quorvale_audio quorvale_settings quorvale)
  target_compile_options(${target} PRIVATE ${WEB_WHOLE_PAGE_OPTIMISATION})
endforeach()
target_link_options(quorvale PRIVATE ${WEB_WHOLE_PAGE_OPTIMISATION})
