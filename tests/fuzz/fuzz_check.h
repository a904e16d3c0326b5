#pragma once

#include <cstdlib>

namespace zul::fuzz {

// A property that does not hold ends the run like a crash, so libFuzzer keeps the input.
inline void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace zul::fuzz
