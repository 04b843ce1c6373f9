# What the two clang toolchain files share; each sets mingw_triplet and
# CMAKE_SYSTEM_PROCESSOR first. clang compiles for the MinGW-w64 target and
# lld links, against the same MinGW-w64 headers and libraries, and the same
# libstdc++ (posix thread model, which GoogleTest needs), as the gcc trees use.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${mingw_triplet})
set(CMAKE_CXX_COMPILER_TARGET ${mingw_triplet})
set(CMAKE_AR ${mingw_triplet}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${mingw_triplet}-ranlib CACHE FILEPATH "")
set(CMAKE_RC_COMPILER ${CMAKE_CURRENT_LIST_DIR}/llvm-rc-windres)
set(CMAKE_RC_FLAGS_INIT "--mingw-target=${mingw_triplet}")

# The MinGW-w64 headers and import libraries: the sysroot keeps the build
# machine's own /usr/include out of the search path.
set(CMAKE_SYSROOT /usr/${mingw_triplet})

# libstdc++ and libgcc come from the posix gcc-mingw compiler's folder
# (/usr/lib/gcc/TRIPLET/12-posix on Debian 12), which clang does not find
# itself: it reads only plain version numbers as gcc folder names.
execute_process(
  COMMAND ${mingw_triplet}-gcc-posix -print-libgcc-file-name
  OUTPUT_VARIABLE mingw_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE mingw_gcc_result)
if(NOT mingw_gcc_result EQUAL 0 OR NOT EXISTS "${mingw_libgcc}")
  message(FATAL_ERROR "${mingw_triplet}-gcc-posix did not name its libgcc.a: the clang build "
                      "takes libstdc++ from the gcc-mingw packages (tools/install-deps.sh test)")
endif()
execute_process(COMMAND ${mingw_triplet}-gcc-posix -v ERROR_VARIABLE mingw_gcc_about OUTPUT_QUIET)
if(NOT mingw_gcc_about MATCHES "Thread model: posix")
  message(FATAL_ERROR "${mingw_triplet}-gcc-posix is not of the posix thread model")
endif()
get_filename_component(mingw_gcc_dir "${mingw_libgcc}" DIRECTORY)
set(mingw_cxx_include "${mingw_gcc_dir}/include/c++")
if(NOT EXISTS "${mingw_cxx_include}/${mingw_triplet}/bits/c++config.h")
  message(FATAL_ERROR "${mingw_cxx_include}: no libstdc++ headers for ${mingw_triplet}")
endif()
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
    "${mingw_cxx_include}" "${mingw_cxx_include}/${mingw_triplet}" "${mingw_cxx_include}/backward")
# gcc's posix compilers link winpthreads into every program, which their
# libstdc++ needs; clang does so with -pthread.
foreach(kind IN ITEMS EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -pthread -L${mingw_gcc_dir}")
endforeach()

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
