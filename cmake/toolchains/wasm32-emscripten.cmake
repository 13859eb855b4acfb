# WebAssembly by Debian's Emscripten (package emscripten): its own toolchain
# file, found beside emcc. wasm32 has no x87 (its long double is binary128),
# so the core computes with the software extended form.
find_program(KELVARO_EMCC emcc REQUIRED)
get_filename_component(kelvaro_emcc_real "${KELVARO_EMCC}" REALPATH)
get_filename_component(kelvaro_emscripten_root "${kelvaro_emcc_real}" DIRECTORY)
include("${kelvaro_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")

# The window's handlers end an event by an exception (the overflow of a huge
# input): WebAssembly's own exception handling, which browsers since 2021
# and Node 17 run, small and fast beside Emscripten's JavaScript emulation.
set(CMAKE_CXX_FLAGS_INIT
    "-fwasm-exceptions -include ${CMAKE_CURRENT_LIST_DIR}/wasm32-emscripten-compat.h")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fwasm-exceptions")

# Emscripten's linker runs its JavaScript tools on Node and needs Debian's
# Node packages (acorn), which a Node not of Debian's packaging does not
# look for in /usr/share/nodejs.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
