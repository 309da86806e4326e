# Cross-building for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu.
# The tests run under qemu-aarch64 with the cross sysroot as its library
# root; GoogleTest comes from the sources of Debian's googletest package
# (see scripts/test-aarch64.sh).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(KELVRANE_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${KELVRANE_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KELVRANE_CROSS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${KELVRANE_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${KELVRANE_CROSS_TRIPLE})
