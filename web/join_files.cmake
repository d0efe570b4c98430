# Joins files of the site, in the order given, into the one file of their kind
# that the page loads (its scripts, its style sheets), each after a line that
# names its file, so that a line of the joined file is found in its own file.
#
#   cmake -DFILES=<file;...> -DOUTPUT=<name.js or name.css> -P join_files.cmake

cmake_minimum_required(VERSION 3.25)

if(OUTPUT MATCHES "\\.js$")
    # Every script is strict; the directive holds for a script only at its start.
    set(joined "'use strict';\n")
    set(name_line "// @name@")
else()
    set(joined "")
    set(name_line "/* @name@ */")
endif()
foreach(file IN LISTS FILES)
    file(READ "${file}" text)
    get_filename_component(name "${file}" NAME)
    string(REPLACE "@name@" "${name}" line "${name_line}")
    string(APPEND joined "\n${line}\n${text}")
    if(NOT text MATCHES "\n$")
        string(APPEND joined "\n")
    endif()
endforeach()
file(WRITE "${OUTPUT}" "${joined}")
