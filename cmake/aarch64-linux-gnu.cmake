# Cross-compiles for Linux on 64-bit ARM, with Debian's cross compiler
# (package g++-aarch64-linux-gnu); the tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(triple aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
