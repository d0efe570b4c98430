# Renders a manual page with groff, all warnings on, and fails on any warning;
# checks that its title line names the project's version and its NAME line
# the program, as man's index (whatis) reads it.
#
#   cmake -DPAGE=<docs/man/program.1> -DGROFF=<groff> -DVERSION=<x.y.z> -P man_page_test.cmake

cmake_minimum_required(VERSION 3.25)

# Each run of a tool here takes a second or so; a hang ends well within the
# test's own limit.
set(tool_seconds 45)

get_filename_component(program "${PAGE}" NAME_WE)
execute_process(COMMAND "${GROFF}" -ww -man -Tutf8 "${PAGE}"
    OUTPUT_VARIABLE rendered ERROR_VARIABLE warnings RESULT_VARIABLE status TIMEOUT ${tool_seconds})
if(NOT status EQUAL 0 OR warnings)
    message(FATAL_ERROR "groff (status ${status}) on ${PAGE}:\n${warnings}")
endif()

file(STRINGS "${PAGE}" title REGEX "^\\.TH ")
string(TOUPPER "${program}" upper)
if(NOT title MATCHES "^\\.TH ${upper} 1 [0-9-]+ \"single_linked_list ${VERSION}\" ")
    message(FATAL_ERROR "${PAGE}: the title line should name ${upper}, section 1 and single_linked_list ${VERSION}: ${title}")
endif()
file(READ "${PAGE}" source)
if(NOT source MATCHES "\n\\.SH NAME\n${program} \\\\- [^\n]+\n")
    message(FATAL_ERROR "${PAGE}: the NAME section should be one line, '${program} \\- what it does'")
endif()
