# One way to declare a library of the game, the same for the native program, the page
# (cmake/web.cmake) and the world program (cmake/world.cmake):
#
#   quorvale_library(NAME SOURCES <file or glob>... [EXCLUDE <file>...]
#                    [DEPENDS <library>...] [PRIVATE <library>...] [INTERNALS <MODULE>])
#
# - NAME becomes the static library quorvale_NAME.
# - SOURCES are paths from the source root; one with a * is a glob, so a file added to a folder
#   joins its library without a CMake edit. EXCLUDE takes files back out of the globs.
# - DEPENDS are the libraries its headers show (PUBLIC), PRIVATE those only its sources use. A
#   plain name is one of ours (world means quorvale_world); a name with :: is a third-party
#   library as the build provides it (dep::png, dep::zlib, dep::pugixml, dep::json: CMakeLists.txt
#   for the native build, cmake/source_libraries.cmake for the others).
# - INTERNALS compiles it with QUORVALE_<MODULE>_INTERNALS, which opens its detail/ headers.
#
# A library links only what it names, so a call upwards (tiles into level, the editor into app)
# fails to link: quorvale_check_links() below builds each library whole against exactly what it
# names. Every library is listed in the global property QUORVALE_LIBRARIES, for flags a build
# gives them all (the page's).

function(quorvale_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "INTERNALS" "SOURCES;EXCLUDE;DEPENDS;PRIVATE")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_SOURCES)
    message(FATAL_ERROR "quorvale_library(${name}): SOURCES needed; not understood: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(sources)
  foreach(entry IN LISTS arg_SOURCES)
    if(entry MATCHES "[*]")
      file(GLOB found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${entry}")
      list(APPEND sources ${found})
    elseif(IS_ABSOLUTE "${entry}")
      list(APPEND sources "${entry}")
    else()
      list(APPEND sources "${CMAKE_SOURCE_DIR}/${entry}")
    endif()
  endforeach()
  foreach(entry IN LISTS arg_EXCLUDE)
    list(REMOVE_ITEM sources "${CMAKE_SOURCE_DIR}/${entry}")
  endforeach()

  set(target quorvale_${name})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  if(arg_INTERNALS)
    target_compile_definitions(${target} PRIVATE QUORVALE_${arg_INTERNALS}_INTERNALS)
  endif()
  foreach(scope PUBLIC PRIVATE)
    set(key DEPENDS)
    if(scope STREQUAL "PRIVATE")
      set(key PRIVATE)
    endif()
    foreach(dependency IN LISTS arg_${key})
      if(NOT dependency MATCHES "::")
        set(dependency quorvale_${dependency})
      endif()
      target_link_libraries(${target} ${scope} ${dependency})
    endforeach()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY QUORVALE_LIBRARIES ${target})
endfunction()

# Links every library declared so far whole (each of its objects, wanted or not) into a program of
# its own against only what the library names: a symbol it uses from a library it does not name
# is an undefined reference, and the build stops there. The game's libraries reach the kit through
# quorvale_kit, which each program chooses; these checks take the windowless one. EXCEPT names
# libraries left unchecked.
function(quorvale_check_links)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "EXCEPT")
  set(main ${CMAKE_BINARY_DIR}/generated/link_check_main.cpp)
  file(WRITE ${main} "// Only the library linked whole around it matters.\nint main() { return 0; }\n")
  get_property(libraries GLOBAL PROPERTY QUORVALE_LIBRARIES)
  foreach(library IN LISTS libraries)
    string(REGEX REPLACE "^quorvale_" "" name ${library})
    if(name IN_LIST arg_EXCEPT)
      continue()
    endif()
    add_executable(${library}_links_alone ${main})
    target_link_libraries(${library}_links_alone PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
    set_target_properties(${library}_links_alone PROPERTIES QUORVALE_WINDOWLESS ON)
  endforeach()
endfunction()
