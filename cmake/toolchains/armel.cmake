# armel, under qemu-user.
set(TARNVALE_PROCESSOR arm)
set(TARNVALE_TRIPLET arm-linux-gnueabi)
set(TARNVALE_QEMU qemu-arm-static)
# GCC notes, for every std::vector of a type aligned to 8 bytes, that its
# passing changed in GCC 7.1: nothing here links against older code.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
