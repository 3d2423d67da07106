# s390x (64-bit big-endian), under qemu-user.
set(TARNVALE_PROCESSOR s390x)
set(TARNVALE_TRIPLET s390x-linux-gnu)
set(TARNVALE_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
