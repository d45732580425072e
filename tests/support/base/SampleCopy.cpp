/*
 * Copies the source tree's sample into the directory that the TempDir base has already made.
 */
#include "SampleCopy.h"

#include <filesystem>

namespace testing_support {

std::string sampleFile() {
    return std::string(HOFEDIT_SOURCE_DIR) + "/samples/HALLFAME";
}

SampleCopy::SampleCopy() {
    std::filesystem::copy_file(sampleFile(), file("HALLFAME"));
}

}  // namespace testing_support
