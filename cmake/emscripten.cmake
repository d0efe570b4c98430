# Builds for WebAssembly with Debian's emscripten and runs the results under
# node.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/node-run.sh")
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# C++ exceptions are caught, with WebAssembly's own exception handling (node
# 17 and Chromium 95 on run it), so that a step that runs out of memory is
# undone as it is natively, where emscripten would abort at the throw. Every
# object and every link needs the flag, the tests' and the page module's too:
# CMAKE_CXX_FLAGS goes to both.
set(CMAKE_CXX_FLAGS_INIT "-fwasm-exceptions")

# Emscripten's linker runs its JavaScript tools with node, and a node that is
# not Debian's own finds their modules only through NODE_PATH.
set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")

# Programs run as native ones do: on the process's own files and descriptors
# (node's console would hide a failed write, and a file system in memory the
# files that a test names), telling a terminal from a pipe or file, with their
# exit status passed on to node and a heap that grows past its first 16 MiB.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-sNODERAWFS=1 --pre-js ${CMAKE_CURRENT_LIST_DIR}/node-terminal.js -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1")
