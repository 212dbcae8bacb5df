# Cross-compiles for Linux on 64-bit IBM Z, a big-endian processor, with
# Debian's cross compiler (package g++-s390x-linux-gnu); the tests run under
# qemu-user.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(triple s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
