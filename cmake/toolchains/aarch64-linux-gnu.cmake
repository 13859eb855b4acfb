# arm64 (64-bit ARM, little-endian): the whole program. Its Qt and the other
# libraries are Debian's arm64 packages, installed beside the host's through
# multiarch (scripts/setup --cross).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(kelvaro_cross_prefix aarch64-linux-gnu)
set(kelvaro_cross_multiarch aarch64-linux-gnu)
set(kelvaro_cross_qemu qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
