# libpng, zlib and pugixml compiled here from Debian's source packages (scripts/web-sources.sh
# unpacks them into QUORVALE_WEB_SOURCES), for the builds that cannot link the system's: the page
# (cmake/web.cmake) and the world program built for another architecture (cmake/world.cmake).
# nlohmann-json is header-only and used as Debian installs it.

foreach(package libpng zlib pugixml)
  if(NOT EXISTS "${QUORVALE_WEB_SOURCES}/${package}/.unpacked")
    message(FATAL_ERROR "${package}'s source is missing in ${QUORVALE_WEB_SOURCES}: run scripts/install-deps.sh web")
  endif()
endforeach()

# --- Third-party C libraries, without fast-math as Debian builds them (but with the Release build's
# NDEBUG: Chipmunk's soft assertions are compiled out here, its hard ones kept) ---
set(ZLIB_DIR "${QUORVALE_WEB_SOURCES}/zlib")
set(ZLIB_SOURCES)
foreach(f adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil)
  list(APPEND ZLIB_SOURCES "${ZLIB_DIR}/${f}.c")
endforeach()
add_library(debian_zlib STATIC ${ZLIB_SOURCES})
target_include_directories(debian_zlib SYSTEM PUBLIC "${ZLIB_DIR}")
target_compile_options(debian_zlib PRIVATE -w -O2)

set(PNG_DIR "${QUORVALE_WEB_SOURCES}/libpng")
set(PNG_CONFIG_DIR "${CMAKE_BINARY_DIR}/pngconf")
configure_file("${PNG_DIR}/scripts/pnglibconf.h.prebuilt" "${PNG_CONFIG_DIR}/pnglibconf.h" COPYONLY)
set(PNG_SOURCES)
foreach(f png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans pngwio pngwrite
          pngwtran pngwutil)
  list(APPEND PNG_SOURCES "${PNG_DIR}/${f}.c")
endforeach()
add_library(debian_png STATIC ${PNG_SOURCES})
target_include_directories(debian_png SYSTEM PUBLIC "${PNG_DIR}" "${PNG_CONFIG_DIR}")
target_compile_options(debian_png PRIVATE -w -O2)
# Its portable C on every processor: on ARM libpng would otherwise call NEON code kept in files of
# its own (arm/). Decoding is exact either way; this is the code the page runs.
target_compile_definitions(debian_png PRIVATE PNG_ARM_NEON_OPT=0)
target_link_libraries(debian_png PUBLIC debian_zlib)

set(PUGIXML_DIR "${QUORVALE_WEB_SOURCES}/pugixml")
add_library(debian_pugixml STATIC "${PUGIXML_DIR}/src/pugixml.cpp")
target_include_directories(debian_pugixml SYSTEM PUBLIC "${PUGIXML_DIR}/src")
target_compile_options(debian_pugixml PRIVATE -w -O2)

# nlohmann-json is header-only: Debian's headers are used as they are, through a folder that
# holds only them (a link to /usr/include/nlohmann), so no other system header reaches the build.
set(NLOHMANN_INCLUDE "${CMAKE_BINARY_DIR}/nlohmann-include")
file(MAKE_DIRECTORY "${NLOHMANN_INCLUDE}")
if(NOT EXISTS "/usr/include/nlohmann/json.hpp")
  message(FATAL_ERROR "nlohmann-json3-dev is not installed (scripts/install-deps.sh installs it)")
endif()
file(CREATE_LINK "/usr/include/nlohmann" "${NLOHMANN_INCLUDE}/nlohmann" SYMBOLIC)

# The names the libraries' declarations use for them (CMakeLists.txt).
add_library(dep::png ALIAS debian_png)
add_library(dep::zlib ALIAS debian_zlib)
add_library(dep::pugixml ALIAS debian_pugixml)
add_library(quorvale_dep_json INTERFACE)
target_include_directories(quorvale_dep_json SYSTEM INTERFACE "${NLOHMANN_INCLUDE}")
add_library(dep::json ALIAS quorvale_dep_json)
