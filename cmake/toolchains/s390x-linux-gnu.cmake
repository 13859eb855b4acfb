# s390x (64-bit IBM Z, big-endian): the core and kelvaro-cli.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(kelvaro_cross_prefix s390x-linux-gnu)
set(kelvaro_cross_multiarch s390x-linux-gnu)
set(kelvaro_cross_qemu qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
