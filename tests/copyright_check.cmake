# For the package tests: holds a package's copyright file to what the linker
# put into a program, as its map shows it.
#
# check_copyright_names_linked_code(<copyright file> <program> <map> <build dir>)
#
# Every library archive that gave the program code, and every start-up
# object beside them, must be named (by its file name, a symbolic link
# followed) in the copyright file's paragraph for the program: the last one
# whose Files field matches usr/bin/<program>, as the format reads it. Our own
# objects and archives (those in <build dir>, and LTO's partitions of them)
# are left out. Fails with the names missing.
function(check_copyright_names_linked_code copyright program map build_dir)
    if(NOT EXISTS "${map}")
        message(FATAL_ERROR "no linker map ${map} for ${program}: the package tests need a static build's")
    endif()
    file(READ "${map}" map_text)
    # "/path/libx.a(member.o)" opens a line of the members pulled in; start-up
    # objects are the LOAD lines of .o files.
    string(REGEX MATCHALL "\n/[^\n(]+\\.a\\(" archives "${map_text}")
    string(REGEX MATCHALL "\nLOAD /[^\n]+\\.o\n" objects "${map_text}")
    set(linked "")
    foreach(entry IN LISTS archives objects)
        string(REGEX REPLACE "^\n(LOAD )?|\\($|\n$" "" path "${entry}")
        cmake_path(IS_PREFIX build_dir "${path}" NORMALIZE ours)
        if(ours OR path MATCHES "\\.ltrans\\.o$")
            continue()
        endif()
        file(REAL_PATH "${path}" path)
        cmake_path(GET path FILENAME name)
        list(APPEND linked "${name}")
    endforeach()
    list(REMOVE_DUPLICATES linked)
    if(NOT linked)
        message(FATAL_ERROR "${map} shows no library linked into ${program}")
    endif()

    # The paragraphs, one blank line apart; the program's is the last match.
    # (A semicolon would split CMake's list of them.)
    file(READ "${copyright}" text)
    string(REPLACE ";" "," text "${text}")
    string(REGEX MATCHALL "(^|\n\n)Files:[^\n]*(\n[^\n]+)*" paragraphs "${text}")
    set(found "")
    foreach(paragraph IN LISTS paragraphs)
        string(REGEX MATCH "Files:([^\n]*(\n [^\n]+)*)" files "${paragraph}")
        string(STRIP "${CMAKE_MATCH_1}" patterns)
        string(REGEX REPLACE "[ \n]+" ";" patterns "${patterns}")
        foreach(pattern IN LISTS patterns)
            string(REPLACE "." "\\." pattern "${pattern}")
            string(REPLACE "*" ".*" pattern "${pattern}")
            string(REPLACE "?" "." pattern "${pattern}")
            if("usr/bin/${program}" MATCHES "^${pattern}$")
                set(found "${paragraph}")
            endif()
        endforeach()
    endforeach()
    if(NOT found)
        message(FATAL_ERROR "${copyright} has no paragraph for ${program}")
    endif()
    string(STRIP "${found}" found)

    set(unnamed "")
    foreach(name IN LISTS linked)
        string(REGEX REPLACE "([.+])" "\\\\\\1" escaped "${name}")
        if(NOT found MATCHES "(^|[^A-Za-z0-9_.+-])${escaped}([^A-Za-z0-9_+-]|$)")
            list(APPEND unnamed "${name}")
        endif()
    endforeach()
    if(unnamed)
        list(JOIN unnamed ", " unnamed)
        message(FATAL_ERROR "${program} holds code from ${unnamed}, which its paragraph in ${copyright} does not name:\n${found}")
    endif()
endfunction()
