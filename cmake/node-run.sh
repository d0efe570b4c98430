#!/bin/sh
# Runs a program that emscripten built for node. Emscripten's loader takes the
# fetch() of node 18 and newer for a browser's and fails to load the .wasm file
# beside the script with it, so that fetch() is turned off.
exec node --no-experimental-fetch "$@"
