# mips64el (64-bit little-endian, other socket numbers), under qemu-user.
set(TARNVALE_PROCESSOR mips64)
set(TARNVALE_TRIPLET mips64el-linux-gnuabi64)
set(TARNVALE_QEMU qemu-mips64el-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
