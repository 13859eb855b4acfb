# Writes a module's WebAssembly (WASM) as hexadecimal text into a script
# (OUT) that sets self.<EXPORT>Wasm: what a page opened from a file takes
# instead of the .wasm, which a browser does not fetch there
# (src/module_from_file.js). Run by cmake -P after each link.
file(READ ${WASM} hex HEX)
get_filename_component(name ${WASM} NAME)
file(WRITE ${OUT}.new
    "// ${name} as hexadecimal text, for a page opened from a file (web/embed_wasm.cmake).\n"
    "self.${EXPORT}Wasm = '${hex}';\n")
file(RENAME ${OUT}.new ${OUT})
