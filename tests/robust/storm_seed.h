// The seed of every random sequence of the robustness tests: 20261222 unless
// --seed=N or LINTROVE_STORM_SEED says otherwise. Each test prints the seed it used.
#pragma once

#include <cstdint>

extern std::uint32_t stormSeed;
