# The part that every cross build shares; a toolchain file of this folder sets
# CMAKE_SYSTEM_PROCESSOR and these three, then includes this file:
#   kelvaro_cross_prefix     the GNU triplet of Debian's cross compiler
#                            (package g++-<triplet with dashes>)
#   kelvaro_cross_multiarch  Debian's multiarch name of the architecture
#                            (/usr/lib/<name>, package:<architecture>)
#   kelvaro_cross_qemu       the qemu-user program that runs its programs
# The target's libraries come from the cross compiler's own tree
# (/usr/<triplet>) and from the multiarch folders (/usr/lib/<multiarch name>)
# of the packages installed for the architecture (scripts/setup --cross).
# Programs found while configuring (xvfb-run, lintian ...) and the tools that
# run during the build (Qt's moc and rcc) are the host's. The programs built
# run on this machine through qemu-user: ctest puts
# CMAKE_CROSSCOMPILING_EMULATOR before every test program, and the tests'
# scripts start the programs through the wrappers that
# cmake/KelvaroEmulator.cmake writes.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${kelvaro_cross_prefix}-gcc)
set(CMAKE_CXX_COMPILER ${kelvaro_cross_prefix}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${kelvaro_cross_multiarch})

find_program(kelvaro_qemu_path ${kelvaro_cross_qemu} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${kelvaro_qemu_path})
# Without the architecture's C library installed through multiarch, qemu takes
# the loader and the libraries from the cross compiler's tree. (With the
# multiarch libraries, as for the Qt programs of arm64, it needs no prefix,
# and a prefix would make it look there first for every file the program
# opens.)
if(NOT EXISTS /usr/lib/${kelvaro_cross_multiarch}/libc.so.6)
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -L /usr/${kelvaro_cross_prefix})
endif()

# MPFR and GMP unpacked by scripts/setup --cross where the architecture's MPFR
# cannot be installed beside the host's C library: their static libraries,
# so that the programs need no MPFR at run time.
set(kelvaro_cross_unpacked
    ${CMAKE_CURRENT_LIST_DIR}/../../build/cross-libraries/${kelvaro_cross_multiarch})
if(NOT EXISTS /usr/lib/${kelvaro_cross_multiarch}/libmpfr.so
   AND EXISTS ${kelvaro_cross_unpacked}/usr/lib/${kelvaro_cross_multiarch}/libmpfr.a)
    cmake_path(NORMAL_PATH kelvaro_cross_unpacked)
    set(MPFR_INCLUDE_DIR
        "${kelvaro_cross_unpacked}/usr/include;${kelvaro_cross_unpacked}/usr/include/${kelvaro_cross_multiarch}"
        CACHE PATH "MPFR's and GMP's headers, unpacked")
    set(MPFR_LIBRARY
        "${kelvaro_cross_unpacked}/usr/lib/${kelvaro_cross_multiarch}/libmpfr.a;${kelvaro_cross_unpacked}/usr/lib/${kelvaro_cross_multiarch}/libgmp.a"
        CACHE FILEPATH "MPFR and GMP, static, unpacked")
endif()
