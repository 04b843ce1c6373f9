// The entry point of every in-process Win32 test executable: GoogleTest's own
// arguments first, then what the command line hands the tests
// (tests/support/test_arguments.h).
#include <gtest/gtest.h>

#include "tests/support/dialog_driver.h"
#include "tests/support/test_arguments.h"

int wmain(int argc, wchar_t** argv) {
    testing::InitGoogleTest(&argc, argv);
    TakeTestArguments(argc, argv);
    const int result = RUN_ALL_TESTS();
    EndLibraries();
    return result;
}
