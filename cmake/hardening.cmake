# Hardened by default, as Fedora's and Ubuntu's flags build programs that run
# as root: PIE, full RELRO, stack protector and stack-clash protection, and
# _FORTIFY_SOURCE=2 where the build optimises and names no level itself.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckPIESupported)

check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_compile_options(-fstack-protector-strong)
check_cxx_compiler_flag(-fstack-clash-protection TARNVALE_HAS_STACK_CLASH_PROTECTION)
if(TARNVALE_HAS_STACK_CLASH_PROTECTION)
  add_compile_options(-fstack-clash-protection)
endif()
add_link_options(-Wl,-z,relro -Wl,-z,now)

# The compiler itself (Ubuntu's GCC) or the given flags (a distribution's
# CPPFLAGS) may already define a level; without optimisation none applies.
string(TOUPPER "${CMAKE_BUILD_TYPE}" tarnvale_build_type)
set(tarnvale_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${tarnvale_build_type}}")
string(MD5 tarnvale_flags_hash "${CMAKE_CXX_COMPILER} ${tarnvale_flags}")
set(CMAKE_REQUIRED_FLAGS "${tarnvale_flags}")
check_cxx_source_compiles([[
#if !defined(__OPTIMIZE__) || defined(_FORTIFY_SOURCE)
#error no optimisation, or a level is given
#endif
int main() { return 0; }
]] TARNVALE_NEEDS_FORTIFY_${tarnvale_flags_hash})
unset(CMAKE_REQUIRED_FLAGS)
if(TARNVALE_NEEDS_FORTIFY_${tarnvale_flags_hash} AND NOT TARNVALE_SANITIZE)
  add_compile_options(-D_FORTIFY_SOURCE=2)
endif()
