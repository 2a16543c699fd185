// Tables of 32-bit integers indexed [row][column]: tile maps, bound maps and sequence tables.
#pragma once

#include <cstdint>
#include <vector>

namespace quorvale {

using IntRow = std::vector<int32_t>;
using IntTable = std::vector<IntRow>;

}  // namespace quorvale
