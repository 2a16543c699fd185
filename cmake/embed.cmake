# Writes one C++ source that holds every picture as a byte array and registers
# each under its file name in the kit's resource registry.
set(body "// Generated at build time from assets/*.png. Do not edit.\n#include \"platform/kit.hpp\"\n#include <cstdint>\nnamespace quorvale {\nnamespace {\n")
set(regs "")
set(i 0)
foreach(name ${ASSETS})
  file(READ ${ASSET_DIR}/${name} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "const std::uint8_t asset${i}[] = {${bytes}};\n")
  string(APPEND regs "  RegisterResource(\"${name}\", asset${i}, sizeof asset${i});\n")
  math(EXPR i "${i}+1")
endforeach()
string(APPEND body "} // namespace\n\nvoid RegisterEmbeddedPictures() {\n${regs}}\n} // namespace quorvale\n")
file(WRITE ${OUT} "${body}")
