# riscv64, under qemu-user.
set(TARNVALE_PROCESSOR riscv64)
set(TARNVALE_TRIPLET riscv64-linux-gnu)
set(TARNVALE_QEMU qemu-riscv64-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
