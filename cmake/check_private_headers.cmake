# Compiles one line "#include <header>" for every header in platform/detail/ and physics/detail/,
# as game code would (the source root on the include path, no internals macro), and fails unless
# each of them stops with its own "is private" error. Run as a test:
#   cmake -DCXX=... -DSOURCE_DIR=... -DWORK_DIR=... -P check_private_headers.cmake
file(GLOB headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/platform/detail/*.hpp ${SOURCE_DIR}/physics/detail/*.hpp)
if(NOT headers)
  message(FATAL_ERROR "no private headers found under ${SOURCE_DIR}")
endif()
file(MAKE_DIRECTORY ${WORK_DIR})
set(failures "")
foreach(header ${headers})
  set(unit ${WORK_DIR}/includes_private.cpp)
  file(WRITE ${unit} "#include \"${header}\"\n")
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -I${SOURCE_DIR} ${unit}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status EQUAL 0)
    list(APPEND failures "${header}: compiles outside its module")
  elseif(NOT err MATCHES "is private to")
    list(APPEND failures "${header}: fails, but not with its private guard")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
list(LENGTH headers count)
message(STATUS "${count} private headers refuse game code")
