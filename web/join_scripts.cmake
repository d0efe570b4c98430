# Joins the page's scripts, in the order given, into the one script that the
# site loads beside the module, each after a line that names its file, so that
# a line of the joined script is found in its own file.
#
#   cmake -DSCRIPTS=<file.js;...> -DOUTPUT=<file.js> -P join_scripts.cmake

cmake_minimum_required(VERSION 3.25)

# Every file is strict; the directive holds for a script only at its start.
set(joined "'use strict';\n")
foreach(script IN LISTS SCRIPTS)
    file(READ "${script}" text)
    get_filename_component(name "${script}" NAME)
    string(APPEND joined "\n// ${name}\n${text}")
    if(NOT text MATCHES "\n$")
        string(APPEND joined "\n")
    endif()
endforeach()
file(WRITE "${OUTPUT}" "${joined}")
