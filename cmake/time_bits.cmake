# 64-bit file offsets and time on every architecture, asked for by the
# project itself rather than left to a distribution's flags (Debian's move to
# 64-bit time left i386 out): a reply dated after 2038 sets that second, and
# a CONFIG.SYS over 2 GiB, dated after 2038 or with an inode number above
# 2^32 is read like any other. Everything built here gets them, the tests and
# a GoogleTest built from source too.
add_compile_definitions(_FILE_OFFSET_BITS=64 _TIME_BITS=64)

include(CheckTypeSize)
set(CMAKE_REQUIRED_DEFINITIONS -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64)
set(CMAKE_EXTRA_INCLUDE_FILES time.h sys/types.h)
check_type_size(time_t TARNVALE_TIME_T_SIZE LANGUAGE CXX)
check_type_size(off_t TARNVALE_OFF_T_SIZE LANGUAGE CXX)
unset(CMAKE_EXTRA_INCLUDE_FILES)
unset(CMAKE_REQUIRED_DEFINITIONS)
if(NOT TARNVALE_TIME_T_SIZE GREATER_EQUAL 8 OR NOT TARNVALE_OFF_T_SIZE GREATER_EQUAL 8)
  message(FATAL_ERROR
    "time_t is ${TARNVALE_TIME_T_SIZE} bytes and off_t ${TARNVALE_OFF_T_SIZE} even with "
    "_TIME_BITS=64 and _FILE_OFFSET_BITS=64: this C library would build a program that fails "
    "in 2038 or on large files. Build with a C library that has 64-bit time (glibc 2.34 or newer).")
endif()
