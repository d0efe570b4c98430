// Put into the module's loader (--pre-js). The WebAssembly module travels
// inside the loader as a data: URI, which emscripten's loader would fetch()
// first, a request that the page's Content-Security-Policy (connect-src
// 'none') refuses and reports before the loader falls back to decoding it.
// The module is decoded and instantiated here instead, with no request.
Module['instantiateWasm'] = function (imports, receiveInstance) {
  // Decoded natively where the browser can: the loader's own decoding is a
  // loop in JavaScript over some 300 KB of base64.
  const base64 = wasmBinaryFile.slice(wasmBinaryFile.indexOf(',') + 1);
  const binary = Uint8Array.fromBase64 ? Uint8Array.fromBase64(base64)
    : tryParseAsDataURI(wasmBinaryFile);
  WebAssembly.instantiate(binary, imports).then(function (result) {
    receiveInstance(result.instance, result.module);
  }, readyPromiseReject);
  return {};  // the exports come later, through receiveInstance
};
