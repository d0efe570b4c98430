// Put into the module's loader (--pre-js). The WebAssembly module travels
// inside the loader as a data: URI, which emscripten's loader would fetch()
// first, a request that the page's Content-Security-Policy (connect-src
// 'none') refuses and reports before the loader falls back to decoding it.
// The module is decoded and instantiated here instead, with no request.
Module['instantiateWasm'] = function (imports, receiveInstance) {
  WebAssembly.instantiate(tryParseAsDataURI(wasmBinaryFile), imports).then(function (result) {
    receiveInstance(result.instance, result.module);
  }, readyPromiseReject);
  return {};  // the exports come later, through receiveInstance
};
