# ppc64el, under qemu-user.
set(TARNVALE_PROCESSOR ppc64le)
set(TARNVALE_TRIPLET powerpc64le-linux-gnu)
set(TARNVALE_QEMU qemu-ppc64le-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
