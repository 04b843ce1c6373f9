// The files of the build tree that a C++ Wine test runs against, handed to
// every test executable one way: as --NAME=PATH arguments on its command line,
// which the ctest registration puts after each case's filter, and which a run
// by hand gives the same way. Every executable is handed
//   --program=PATH   GdipLintrove.exe of the tree, in the folder that holds Cursors\ too,
// and some one or two more of their own (--x86-manifest=, --cursors=,
// --probe-hook=). A Unix path is kept in the Z: form Wine gives it.
#pragma once

#include <string>

// Keeps every --NAME=PATH among the arguments; others are left to their reader.
void TakeTestPaths(int argc, wchar_t** argv);

// The Windows form of the path given as --NAME=PATH; empty when it was not.
std::wstring TestPath(const std::wstring& name);

// --program=, and the folder it lies in (the build tree, whose Cursors\ holds
// the class cursors), without a trailing backslash; empty when not given.
std::wstring ProgramPath();
std::wstring ProgramFolder();
