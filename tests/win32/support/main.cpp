// The entry point of every in-process Win32 test executable: GoogleTest's own
// arguments first, then the build tree's paths (tests/support/test_paths.h).
#include <gtest/gtest.h>

#include "tests/support/dialog_support.h"
#include "tests/support/test_paths.h"

int wmain(int argc, wchar_t** argv) {
    testing::InitGoogleTest(&argc, argv);
    TakeTestPaths(argc, argv);
    const int result = RUN_ALL_TESTS();
    EndLibraries();
    return result;
}
