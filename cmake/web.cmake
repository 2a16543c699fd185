# The browser build, configured with emcmake (Makefile target `web`): the game's libraries as
# CMakeLists.txt declares them for every build, with the kit's page back-end and the page's entry
# (app/web/), linked against libpng and zlib (and pugixml for maps/) compiled from Debian's source
# packages (cmake/source_libraries.cmake), and Chipmunk as every build compiles it
# (cmake/chipmunk.cmake). The output is the page: index.html, quorvale.js and quorvale.wasm in
# QUORVALE_WEB_OUT.

set(QUORVALE_WEB_OUT "${CMAKE_SOURCE_DIR}/build/web" CACHE PATH "Where the page is written")

# --- The game --------------------------------------------------------------------------------
# C++ exceptions are caught wherever the code catches them, as natively: the map and level readers
# throw their one-line errors (MapError), which the functions the page calls catch and answer as
# values. Nothing else throws through a frame: a run's end is a value (app/frame.hpp).
set(WEB_CATCHING -fexceptions)

# The kit's page back-end: the kit's sources without the window's, with platform/web/.
quorvale_library(platform SOURCES platform/*.cpp platform/web/*.cpp
                 EXCLUDE platform/surface_sdl.cpp platform/sound_sdl.cpp platform/system_window_size.cpp
                         platform/user_file.cpp
                 INTERNALS PLATFORM DEPENDS script PRIVATE dep::png output maths)
# WebAssembly's 128-bit SIMD for the CPU renderer's fast paths (__wasm_simd128__), in the kit alone.
target_compile_options(quorvale_platform PRIVATE -msimd128)

# Every library of ours (CMakeLists.txt declares them, quorvale_library) catches as natively.
get_property(WEB_LIBRARIES GLOBAL PROPERTY QUORVALE_LIBRARIES)
foreach(target ${WEB_LIBRARIES})
  target_compile_options(${target} PRIVATE ${WEB_CATCHING})
endforeach()

# The page's face, collected from its sources: every function named quorvale_* defined at the top
# level of app/web/ and platform/web/ (each in an extern "C" block) is exported, with the C
# runtime's main and allocator the page copies its bytes through. A quorvale_* function that the
# page's script or the sources call (Module._quorvale_x, cwrap('quorvale_x')) and that no source
# defines stops the configuration.
file(GLOB WEB_FACE_SOURCES CONFIGURE_DEPENDS app/web/*.cpp platform/web/*.cpp)
set(WEB_EXPORTED_FUNCTIONS _main _malloc _free)
set(WEB_CALLED_FUNCTIONS)
foreach(file ${WEB_FACE_SOURCES} ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/touch_controls.js)
  file(READ ${file} text)
  string(REGEX MATCHALL "\n[A-Za-z][^\n;{}]*[ *]quorvale_[a-z0-9_]+\\(" definitions "${text}")
  foreach(definition ${definitions})
    string(REGEX MATCH "quorvale_[a-z0-9_]+" name "${definition}")
    list(APPEND WEB_EXPORTED_FUNCTIONS _${name})
  endforeach()
  string(REGEX MATCHALL "Module\\._quorvale_[a-z0-9_]+|cwrap\\('quorvale_[a-z0-9_]+" calls "${text}")
  list(TRANSFORM calls REPLACE "^Module\\._|^cwrap\\('" "_")
  list(APPEND WEB_CALLED_FUNCTIONS ${calls})
endforeach()
list(REMOVE_DUPLICATES WEB_EXPORTED_FUNCTIONS)
list(REMOVE_DUPLICATES WEB_CALLED_FUNCTIONS)
foreach(called ${WEB_CALLED_FUNCTIONS})
  if(NOT called IN_LIST WEB_EXPORTED_FUNCTIONS)
    message(FATAL_ERROR "the page calls ${called}, which no source of app/web/ or platform/web/ defines")
  endif()
endforeach()
list(JOIN WEB_EXPORTED_FUNCTIONS "," WEB_EXPORTED_FUNCTIONS)

file(GLOB WEB_APP_SOURCES CONFIGURE_DEPENDS app/web/*.cpp)
add_executable(quorvale ${WEB_APP_SOURCES})
target_compile_options(quorvale PRIVATE ${WEB_CATCHING})
target_link_libraries(quorvale PRIVATE quorvale_app)
set_target_properties(quorvale PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${QUORVALE_WEB_OUT}")
target_link_options(quorvale PRIVATE
  ${WEB_CATCHING}
  -sENVIRONMENT=web
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  "-sEXPORTED_FUNCTIONS=[${WEB_EXPORTED_FUNCTIONS}]"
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
foreach(target debian_zlib debian_png quorvale_chipmunk debian_pugixml ${WEB_LIBRARIES} quorvale)
  target_compile_options(${target} PRIVATE ${WEB_WHOLE_PAGE_OPTIMISATION})
endforeach()
target_link_options(quorvale PRIVATE ${WEB_WHOLE_PAGE_OPTIMISATION})
