# The tests of the world program (cmake/world.cmake), included after tests/: the native one beside
# the game (the suite test_world, quick), and the label `cross`: the world built for x86-64 and
# for ARM64 (g++-aarch64-linux-gnu), the ARM64 one's floating-point instructions checked and it run
# under qemu-aarch64-static on the storm script against the x86-64 one (scripts/cross-check.sh).
# Both builds are kept in the build folder between runs.

target_compile_definitions(test_world PRIVATE QUORVALE_WORLD_BINARY="$<TARGET_FILE:quorvale-world>")
add_dependencies(test_world quorvale-world)

# The world program links nothing of a window system, GL or a sound device.
add_test(NAME WorldProgramNeedsNoWindowSystem
  COMMAND sh -c "readelf -d \"$1\" | grep NEEDED && ! readelf -d \"$1\" | grep -iE 'NEEDED.*(sdl|libgl|libegl|x11|asound|pulse)'"
          sh $<TARGET_FILE:quorvale-world>)
set_tests_properties(WorldProgramNeedsNoWindowSystem PROPERTIES LABELS quick TIMEOUT 60)

set(CROSS_DIR ${CMAKE_BINARY_DIR}/cross)
add_test(NAME CrossWorldBuilds COMMAND ${CMAKE_SOURCE_DIR}/scripts/cross-check.sh build ${CROSS_DIR})
set_tests_properties(CrossWorldBuilds PROPERTIES LABELS cross FIXTURES_SETUP cross_worlds TIMEOUT 2400
  ENVIRONMENT "JOBS=2")
# The ARM64 binary fuses multiply-adds only where maths/ asks, and has no fmin/fmax or estimates.
add_test(NAME CrossArm64FloatAsWritten
  COMMAND ${CMAKE_SOURCE_DIR}/tests/arm64_float_check.sh aarch64-linux-gnu-objdump ${CROSS_DIR}/world-aarch64/quorvale-world)
set_tests_properties(CrossArm64FloatAsWritten PROPERTIES LABELS cross FIXTURES_REQUIRED cross_worlds
  TIMEOUT 120)
# About 150 s under qemu on a quiet machine for the 10,000 frames: the timeout leaves a loaded one
# several times that.
add_test(NAME CrossStormSameOnX86AndArm64 COMMAND ${CMAKE_SOURCE_DIR}/scripts/cross-check.sh storm ${CROSS_DIR})
set_tests_properties(CrossStormSameOnX86AndArm64 PROPERTIES LABELS cross FIXTURES_REQUIRED cross_worlds
  TIMEOUT 1500)
# The storm's first 3,000 frames on the workshop, whose objects add boxes, polygons, ropes and
# joints to the world, compared at every 500th frame (about 50 s under qemu).
add_test(NAME CrossObjectsStormSameOnX86AndArm64
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/cross-check.sh storm ${CROSS_DIR} ${CMAKE_SOURCE_DIR}/tests/data/storm-10000.txt 500
          workshop 3000)
set_tests_properties(CrossObjectsStormSameOnX86AndArm64 PROPERTIES LABELS cross FIXTURES_REQUIRED cross_worlds
  TIMEOUT 900)
# Links: the same text made on both, and the x86-64 one replayed on ARM64 without a difference.
add_test(NAME CrossLinksSameOnX86AndArm64 COMMAND ${CMAKE_SOURCE_DIR}/scripts/cross-check.sh links ${CROSS_DIR})
set_tests_properties(CrossLinksSameOnX86AndArm64 PROPERTIES LABELS cross FIXTURES_REQUIRED cross_worlds
  TIMEOUT 900)
# The page against ARM64 directly: the page's storm test (tests/web/page.test.mjs) with the ARM64
# world in the native program's place. Labelled web, as it needs the page's build; about 250 s
# (the storm under qemu, then in the page), too long to add to the cross label's few minutes.
add_test(NAME BrowserStormSameAsArm64
  COMMAND ${NODE} --test --test-timeout=1500000 --test-name-pattern=storm ${CMAKE_SOURCE_DIR}/tests/web/page.test.mjs)
set_tests_properties(BrowserStormSameAsArm64 PROPERTIES LABELS web FIXTURES_REQUIRED "web_page;cross_worlds"
  TIMEOUT 2400
  ENVIRONMENT "QUORVALE_WEB_DIR=${CMAKE_BINARY_DIR}/web;QUORVALE_BINARY=${CMAKE_SOURCE_DIR}/tests/web/arm64_world.sh;QUORVALE_ARM64_WORLD=${CROSS_DIR}/world-aarch64/quorvale-world")
