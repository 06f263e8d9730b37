// Fuzzes the records file reader: any bytes give a table made of whole records
// only, each read from inside the data.
#include "Halcyra/screens/VRecords.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CVRecordsContent content = VParseRecords(data, size);
    std::size_t used = content.has_levels_open ? 4 : 0;
    for (const CVRecord& record : content.records)
        used += 8 + record.name.size();
    if (used > size || (content.clean && used != size) ||
        (!content.has_levels_open && content.clean))
        std::abort();
    return 0;
}
