# arm64, under qemu-user.
set(TARNVALE_PROCESSOR aarch64)
set(TARNVALE_TRIPLET aarch64-linux-gnu)
set(TARNVALE_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
