# i386 (32-bit little-endian), run natively by the kernel.
set(TARNVALE_PROCESSOR i686)
set(TARNVALE_TRIPLET i686-linux-gnu)
set(TARNVALE_LOADER ld-linux.so.2)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
