# Build of the 64-bit Windows program with clang and lld instead of MinGW-w64's
# gcc: the same sources, headers and libraries, a second compiler's warnings.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingw_triplet x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/clang-mingw-common.cmake)
