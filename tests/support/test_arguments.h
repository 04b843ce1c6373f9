// What a C++ Wine test executable runs against, handed to it one way: as
// --NAME=VALUE arguments on its command line, which the ctest registration
// puts after each case's filter, and which a run by hand gives the same way.
// Every executable is handed
//   --program=PATH   GdipLintrove.exe of the tree, in the folder that holds Cursors\ too,
// and some one more path of their own (--x86-manifest=, --probe-hook=); a Unix
// path is kept in the Z: form Wine gives it. The robustness tests also take
// --seed=N, the seed of their random sequences (tests/robust/storm_seed.h).
#pragma once

#include <cstdint>
#include <string>

// Keeps every --NAME=VALUE among the arguments; others are left to their reader.
void TakeTestArguments(int argc, wchar_t** argv);

// The Windows form of the path given as --NAME=PATH; empty when it was not.
std::wstring TestPath(const std::wstring& name);

// The number given as --NAME=N (decimal, or hexadecimal after 0x); fallback
// when it was not.
std::uint32_t TestNumber(const std::wstring& name, std::uint32_t fallback);

// --program=, and the folder it lies in (the build tree, whose Cursors\ holds
// the class cursors), without a trailing backslash; empty when not given.
std::wstring ProgramPath();
std::wstring ProgramFolder();

// This test executable, and its folder with a trailing backslash.
std::wstring ThisExecutable();
std::wstring ThisExecutableFolder();

// A Unix path as Wine's Z: drive names it; a path that is not absolute is kept.
std::wstring WindowsPathOf(const std::string& path);
