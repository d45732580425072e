#pragma once
#include <string>

#include "TempDir.h"

namespace testing_support {

// The bundled sample hall of fame.
std::string sampleFile();

// A fresh temporary directory holding a copy of the sample HALLFAME.
class SampleCopy : public TempDir {
  public:
    SampleCopy();
};

}  // namespace testing_support
