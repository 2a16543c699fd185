# One Chipmunk and one set of elementary functions for every build, so that the native program,
# its sanitizer build and the page step the same world bit for bit (docs/exact.md):
#
# - Chipmunk is compiled here from Debian's source package, its patches applied, as
#   scripts/web-sources.sh unpacks it into QUORVALE_WEB_SOURCES/chipmunk (scripts/install-deps.sh
#   runs it; the page's build fetches it with its other sources).
# - Chipmunk's sin, cos, acos, atan2, exp and pow are renamed to maths/'s own (sqrt, floor, ceil
#   and fmod are exact operations and stay the system's).
# - No build contracts a multiply and an add into one rounding or uses fast-math: the top-level
#   CMakeLists.txt says so for every target, and Chipmunk's flags below do not undo it.

set(QUORVALE_WEB_SOURCES "${CMAKE_SOURCE_DIR}/build/web-src" CACHE PATH
    "Unpacked Debian sources (scripts/web-sources.sh): Chipmunk for every build, the page's other libraries")
set(CHIPMUNK_DIR "${QUORVALE_WEB_SOURCES}/chipmunk")
# Configuring never downloads: fetching is an install step (scripts/install-deps.sh build).
if(NOT EXISTS "${CHIPMUNK_DIR}/.unpacked")
  message(FATAL_ERROR "Chipmunk's source is missing in ${QUORVALE_WEB_SOURCES}: run scripts/install-deps.sh build")
endif()

enable_language(C)

quorvale_library(maths SOURCES maths/*.cpp)

file(GLOB CHIPMUNK_SOURCES "${CHIPMUNK_DIR}/src/*.c")
add_library(quorvale_chipmunk STATIC ${CHIPMUNK_SOURCES})
target_include_directories(quorvale_chipmunk SYSTEM PUBLIC "${CHIPMUNK_DIR}/include")
# Flags as the page has always built it (Chipmunk's own CMake adds -ffast-math to release builds,
# which is not used here).
target_compile_options(quorvale_chipmunk PRIVATE -w -O2 -std=gnu99)
target_compile_options(quorvale_chipmunk PRIVATE -include "${CMAKE_SOURCE_DIR}/maths/chipmunk_renames.h")
target_include_directories(quorvale_chipmunk PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(quorvale_chipmunk PUBLIC quorvale_maths)
# Chipmunk's hash values are pointer-sized by default: 64 bits natively, 32 in the page. The
# spatial hash picks a shape's cell bucket as (x*1640531513 ^ y*2654435789) % cells in that
# width, so the two builds filed shapes in different buckets, found touching pairs in a
# different order and solved them in a different order, parting in the last bits within a few
# dozen frames of rain. One 64-bit width everywhere keeps the native program as it was (its
# uintptr_t is already this type) and gives the page the same buckets, pairs and contact ids.
# Public, since every file that sees Chipmunk's structures must agree on their layout.
target_compile_definitions(quorvale_chipmunk PUBLIC CP_HASH_VALUE_TYPE=uint64_t)
