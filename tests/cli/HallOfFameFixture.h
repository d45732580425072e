#pragma once
// A hall of fame whose names test the listing and the import: control bytes,
// a name that fills all 22 bytes, an accented one with old bytes after its
// code 0, a negative score and a rank beyond the legend.
#include <string>
#include <vector>

#include "RecordBytes.h"

namespace cli_test {

using namespace std::string_literals;

inline std::vector<uint8_t> fixtureBytes() {
    using testing_support::recordBytes;
    return testing_support::hallOfFame({
        recordBytes("\x01\x07\x1B[2J\x7F"s + '\0', 12, 3, 1, 0x7F, 4, 4),
        recordBytes("ABCDEFGHIJKLMNOPQRSTUV", 2147483647, 32767, 6, 0x40, 0, 0),
        recordBytes("Ren\x82"
                    "e Dub\x82"s +
                        '\0' + "OLD",
                    -5, -1, 200, 0x1F, 2, 3),
    });
}

}  // namespace cli_test
