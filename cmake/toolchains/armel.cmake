# armel, under qemu-user.
set(TARNVALE_PROCESSOR arm)
set(TARNVALE_TRIPLET arm-linux-gnueabi)
set(TARNVALE_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
