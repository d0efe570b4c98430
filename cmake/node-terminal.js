// Emscripten takes the standard descriptors of a program that uses node's
// files directly (NODERAWFS) for terminals, whatever they are. Node knows, so
// isatty() answers as it would in a native program.
Module['onRuntimeInitialized'] = function () {
  for (var descriptor = 0; descriptor < 3; descriptor++) {
    FS.streams[descriptor].tty = require('tty').isatty(descriptor);
  }
};
