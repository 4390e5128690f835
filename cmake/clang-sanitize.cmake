# The native build under AddressSanitizer and UndefinedBehaviorSanitizer, with clang:
# g++ cannot compile the frame's constinit declarations with -fsanitize=null. Every
# finding stops the program, so a test that trips one fails.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(sanitizers "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS_INIT "${sanitizers}")
set(CMAKE_CXX_FLAGS_INIT "${sanitizers}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${sanitizers}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${sanitizers}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${sanitizers}")
# The tests read it: this build runs the suite under the sanitizers (tests/CMakeLists.txt).
set(GAUGE_SANITIZED ON)
