# Cross-compiling for 64-bit ARM Linux with Debian's cross toolchain
# (g++-aarch64-linux-gnu), the programs and tests run under qemu-user
# (qemu-user-static). Used by the preset aarch64:
#   cmake --preset aarch64 && cmake --build --preset aarch64 && ctest --preset aarch64
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# GCC notes that passing std::pair<double, double> changed in GCC 10.1: every
# object here is built by the one compiler, so the note says nothing.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)

# Libraries come from the target's tree only; header-only packages (Boost,
# CLI11, nlohmann-json) are the host's, which the cross compiler searches
# after its own (/usr/include last).
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

find_program(BCROSS_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(NOT BCROSS_QEMU_AARCH64)
  message(FATAL_ERROR "running the aarch64 tests needs qemu-user: apt-get install -y qemu-user-static")
endif()
# The target's C and C++ runtimes are found under the cross toolchain's tree.
set(CMAKE_CROSSCOMPILING_EMULATOR ${BCROSS_QEMU_AARCH64} -L /usr/aarch64-linux-gnu)
