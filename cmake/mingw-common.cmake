# What the two MinGW-w64 toolchain files share; each sets mingw_triplet and
# CMAKE_SYSTEM_PROCESSOR first. The -posix compilers carry the thread support
# GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${CMAKE_CURRENT_LIST_DIR}/llvm-rc-windres)
set(CMAKE_RC_FLAGS_INIT "--mingw-target=${mingw_triplet}")

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
