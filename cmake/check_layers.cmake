# Includes run downwards: fails naming every file of a folder that includes a header of a folder
# above it, or a library that is another folder's alone (SDL and GL the kit's, Chipmunk physics').
# The linker sees the calls (quorvale_check_links, cmake/quorvale_library.cmake); this sees what a
# header alone brings, inline code and constants. Run as a test:
#   cmake -DSOURCE_DIR=... -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)

# The game, lowest first: each folder may include those before it, none after it.
set(game tiles level objects overlays editor app world)
# Below the game: none of these includes anything of it.
set(below maths output script profiling audio settings maps physics share platform input)
# Below the kit: none of these includes platform/ either.
set(below_kit maths output profiling audio settings maps physics share)

# The libraries only one folder may include: SDL, GL, libpng and the browser's interfaces are the
# kit's (platform/), Chipmunk is the physics wrapper's.
set(own_platform "SDL|GL/|GLES|EGL|emscripten|png\\.h")
set(own_physics "chipmunk")

# Not layers: the tests and benchmarks may include anything.
set(outside tests bench)

set(failures "")
# A new folder of sources has to take its place above: unlisted, nothing would check it.
file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(entry ${entries})
  file(GLOB sources ${SOURCE_DIR}/${entry}/*.cpp ${SOURCE_DIR}/${entry}/*.hpp)
  if(sources AND NOT entry IN_LIST game AND NOT entry IN_LIST below AND NOT entry IN_LIST outside)
    list(APPEND failures "${entry}/ holds sources but is in no layer: give it its place in cmake/check_layers.cmake")
  endif()
endforeach()

function(check folder)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.hpp ${SOURCE_DIR}/${folder}/*.h)
  if(NOT files)
    message(FATAL_ERROR "no sources found in ${SOURCE_DIR}/${folder}")
  endif()
  foreach(file ${files})
    file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
    foreach(owner platform physics)
      file(STRINGS ${file} foreign REGEX "^#include <(${own_${owner}})")
      if(foreign AND NOT folder STREQUAL owner)
        string(REPLACE "#include " "" foreign "${foreign}")
        list(APPEND failures "${name} includes ${foreign}, which only ${owner}/ may")
      endif()
    endforeach()
    file(STRINGS ${file} includes REGEX "^#include \"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" included "${line}")
      if(included IN_LIST ARGN)
        list(APPEND failures "${name} includes ${included}/, a layer above ${folder}/")
      endif()
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

foreach(folder ${below})
  set(forbidden ${game})
  if(folder IN_LIST below_kit)
    list(APPEND forbidden platform)
  endif()
  check(${folder} ${forbidden})
endforeach()
set(above ${game})
foreach(folder ${game})
  list(REMOVE_AT above 0)
  check(${folder} ${above})
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
list(LENGTH game layers)
message(STATUS "includes run downwards through ${layers} layers of the game and the libraries below")
