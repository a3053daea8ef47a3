#pragma once

// Data packets as fuzz input: the target reads them, the seed generator writes real ones. A packet
// has at most 8 fields and 5 rows; a cell is null, a 16-bit number or a text of code page 936.

#include "fuzz/common/FuzzSupport.h"
#include "platform/core/DataPacket.h"

namespace fuzz {

platform::DataPacket readPacket(InputReader& input);
void writePacket(InputWriter& out, const platform::DataPacket& packet);

} // namespace fuzz
