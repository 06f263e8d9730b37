// Fuzzes the sequential reads of CVFile: the input chooses a run of reads
// (bytes, ints, strings) and the rest of it is the file's data.
#include "Velox/files/VFile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    std::vector<std::uint8_t> ops =
        provider.ConsumeBytes<std::uint8_t>(provider.ConsumeIntegralInRange(0, 32));
    std::vector<std::uint8_t> contents = provider.ConsumeRemainingBytes<std::uint8_t>();
    CVFile file("Velox\\fuzz.bin");
    file.assign(contents.data(), contents.size());
    std::vector<std::uint8_t> buffer(256);
    for (std::uint8_t op : ops) {
        switch (op % 3) {
        case 0: {
            int n = static_cast<int>(op / 3) - 8; // negative counts too
            if (n > static_cast<int>(buffer.size()))
                n = static_cast<int>(buffer.size());
            file.read(buffer.data(), n);
            break;
        }
        case 1:
            file.read_int();
            break;
        default:
            file.read_string();
            break;
        }
        if (file.cursor() < 0 || file.cursor() > file.size())
            std::abort();
    }
    return 0;
}
