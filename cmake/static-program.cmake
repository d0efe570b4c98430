# Most of a run this short is loading the program, and every page it touches
# costs a fault: a static link needs no dynamic loader or shared libraries,
# and dropping unused sections touches fewer pages still. Sanitizer and debug
# builds stay dynamic.
if(LINKED_LIST_STATIC_PROGRAM AND MSVC)
    set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
endif()

# Links <target> as the programs are (a no-op unless LINKED_LIST_STATIC_PROGRAM).
#
# A program that reads input (POSITION_INDEPENDENT) is linked as a static PIE,
# so that its addresses are randomised. The demonstration reads none and is
# not: as a static PIE it took 48 page faults per run instead of 39.
function(linked_list_link_like_the_program target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "POSITION_INDEPENDENT" "" "")
    if(LINKED_LIST_STATIC_PROGRAM AND NOT MSVC AND NOT APPLE AND NOT WIN32)
        target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
        if(arg_POSITION_INDEPENDENT)
            set(static_link -static-pie)
        else()
            set(static_link -static)
        endif()
        # The linker's map names every archive member and object that went
        # into the program, which the package tests hold the copyright file to.
        set(map "${CMAKE_CURRENT_BINARY_DIR}/${target}.map")
        target_link_options(${target} PRIVATE
            ${static_link} -ffunction-sections -fdata-sections LINKER:--gc-sections "LINKER:-Map=${map}")
        set_target_properties(${target} PROPERTIES LINKED_LIST_LINK_MAP "${map}")
    endif()
endfunction()
