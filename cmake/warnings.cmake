# Strict warnings for our own targets, in the compiler's own dialect, so
# that the same presets work with GCC, Clang and MSVC. The presets decide
# whether warnings are errors (CMAKE_COMPILE_WARNING_AS_ERROR).
add_library(linked_list_warnings INTERFACE)
add_library(linked_list::warnings ALIAS linked_list_warnings)
if(MSVC)
    # C4265: virtual functions without a virtual destructor; C4365:
    # signed/unsigned conversion; C4777: a format string's argument types.
    target_compile_options(linked_list_warnings INTERFACE
        /W4 /permissive- /w14265 /w14365 /w14777)
else()
    target_compile_options(linked_list_warnings INTERFACE
        -Wall -Wextra -Wpedantic -Wconversion -Wshadow -Wsign-conversion -Wold-style-cast
        -Wnon-virtual-dtor -Wextra-semi -Wcast-qual -Wformat=2 -Wimplicit-fallthrough
        -Wnull-dereference)
endif()
