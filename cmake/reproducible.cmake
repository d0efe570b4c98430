# The same binary from the same commit wherever the tree is built: no
# build paths in the output and, on Windows, no link time in the header.
if(NOT MSVC)
    add_compile_options(
        "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=" "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=")
endif()
if(WIN32 AND NOT MSVC)
    add_link_options(LINKER:--no-insert-timestamp)
endif()
# GCC names its link-time optimisation sections with a random number
# unless each object gets a seed of its own: its path in the build tree.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    string(APPEND CMAKE_CXX_COMPILE_OBJECT " -frandom-seed=<OBJECT>")
endif()
