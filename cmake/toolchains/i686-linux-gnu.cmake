# i386 (32-bit x86): the core and kelvaro-cli. long double stays the x87's
# 80-bit format, as on amd64. double arithmetic is made SSE2's: GCC's i386
# default computes doubles on the x87 stack with 64-bit significands and
# rounds them to double only when it stores them, so a double result would
# depend on register allocation and could differ from amd64's in the last
# place (double rounding). -fexcess-precision=standard would bring back the
# rounding of every operation, but GCC accepts it for C++ only from GCC 13.
# SSE2 is in every x86 processor since 2003.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(kelvaro_cross_prefix i686-linux-gnu)
set(kelvaro_cross_multiarch i386-linux-gnu)
set(kelvaro_cross_qemu qemu-i386-static)
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
