# Debian's cross compiler for TARNVALE_TRIPLET, and its programs run under
# qemu-user (TARNVALE_QEMU) with the target's libraries, or for a target the
# kernel runs itself, through the target's own dynamic loader: the tests
# never rely on binfmt being registered. Included by the toolchain files
# beside it, which name the target.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${TARNVALE_PROCESSOR})
# GCC unless a compiler is named (Clang, with --target).
if(NOT CMAKE_C_COMPILER)
  set(CMAKE_C_COMPILER ${TARNVALE_TRIPLET}-gcc)
  set(CMAKE_CXX_COMPILER ${TARNVALE_TRIPLET}-g++)
endif()
set(tarnvale_sysroot /usr/${TARNVALE_TRIPLET})
set(CMAKE_FIND_ROOT_PATH ${tarnvale_sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(TARNVALE_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TARNVALE_QEMU};-L;${tarnvale_sysroot})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${tarnvale_sysroot}/lib/${TARNVALE_LOADER};--library-path;${tarnvale_sysroot}/lib)
endif()
# GoogleTest for the target, built from Debian's source with the project.
set(TARNVALE_GTEST_SOURCE /usr/src/googletest CACHE PATH "")
