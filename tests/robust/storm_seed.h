// The seed of every random sequence of the robustness tests: 20261222 unless
// the command line's --seed=N says otherwise (tests/support/test_arguments.h).
// Each test prints the seed it used.
#pragma once

#include <cstdint>

#include "tests/support/test_arguments.h"

inline std::uint32_t StormSeed() { return TestNumber(L"seed", 20261222u); }
