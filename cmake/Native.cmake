# Native build: the platform-free code, its unit tests and the benchmarks.
option(LINTROVE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(LINTROVE_BENCH "Build the native benchmarks" OFF)
option(LINTROVE_FUZZ "Build the fuzzers (clang)" OFF)

if(LINTROVE_SANITIZE)
  set(sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(lintrove_core PUBLIC ${sanitize_flags})
  target_link_options(lintrove_core PUBLIC ${sanitize_flags})
endif()

find_package(GTest REQUIRED)
add_subdirectory(tests/oracle)
if(LINTROVE_FUZZ)
  add_subdirectory(tests/fuzz)
else()
  add_subdirectory(tests/native)
endif()

if(LINTROVE_BENCH)
  add_subdirectory(bench)
endif()
