# armhf (32-bit ARMv7 with hardware floating point, little-endian): the core
# and kelvaro-cli.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(kelvaro_cross_prefix arm-linux-gnueabihf)
set(kelvaro_cross_multiarch arm-linux-gnueabihf)
set(kelvaro_cross_qemu qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
