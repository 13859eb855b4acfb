// The end of @EXPORT@'s script (--extern-post-js, configured by
// web/CMakeLists.txt). Over http the browser compiles @NAME@.wasm while it
// streams in from the server (or the service worker's store). A page
// opened from a file fetches nothing: there the WebAssembly comes from
// @NAME@-embedded.js, the same bytes as hexadecimal text, loaded as a
// script. In Node (the tests) it is read from its file beside this one:
// Emscripten 3.1.6 would fetch() it, which Node has since 18, but not for
// a file's path.
if (typeof document === 'object' && location.protocol === 'file:') {
    @EXPORT@ = ((factory) => (options = {}) =>
        new Promise((resolve, reject) => {
            const script = document.createElement('script');
            script.src = '@NAME@-embedded.js';
            script.onerror = reject;
            script.onload = () => {
                const hex = self.@EXPORT@Wasm;
                let wasmBinary;
                if (typeof Uint8Array.fromHex === 'function') {
                    wasmBinary = Uint8Array.fromHex(hex);
                } else {
                    wasmBinary = new Uint8Array(hex.length / 2);
                    for (let i = 0; i < wasmBinary.length; ++i) {
                        wasmBinary[i] = parseInt(hex.substr(2 * i, 2), 16);
                    }
                }
                resolve(factory({ ...options, wasmBinary }));
            };
            document.head.appendChild(script);
        }))(@EXPORT@);
} else if (typeof module === 'object' && typeof process === 'object' && process.versions && process.versions.node) {
    module.exports = @EXPORT@ = ((factory) => (options = {}) =>
        factory({
            wasmBinary: require('fs').readFileSync(require('path').join(__dirname, '@NAME@.wasm')),
            ...options,
        }))(@EXPORT@);
}
