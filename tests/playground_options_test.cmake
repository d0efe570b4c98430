# Runs list_playground with --color or --history on a script, as a process,
# and checks its standard output and standard error byte for byte, and its
# exit status: colour when asked for, none into a file by itself or with
# NO_COLOR, no history file for a script, and the options' usage errors.
#
#   cmake -DPROGRAM=<exe> [-DEMULATOR=<runner;args>] -DLINE_ENDING=LF|CRLF
#         -DCASES=<tests/playground> -DWORK_DIR=<scratch dir> -DCASE=<case>
#         [-DRUN_SECONDS=<limit>] -P playground_options_test.cmake
#
# The run is bounded in time and output (bounded_run.cmake).
#
# Cases:
#   colour_always, colour_alone, colour_always_over_no_color
#                           --color=always, --color, and --color=always with
#                           NO_COLOR=1: CASES/colour.out and colour.err
#   colour_auto, colour_auto_no_color, colour_never, colour_never_no_color
#                           without the option, --color=auto with NO_COLOR=1,
#                           --color=never, with NO_COLOR too: the same bytes
#                           as without colour (CASES/errors.*, trace.out)
#   history_script          --history FILE with a script: today's output, and
#                           no FILE is read or written
#   colour_invalid, colour_empty, history_missing, history_empty: usage errors
#
# The expected files hold LF line ends; with LINE_ENDING=CRLF (a Windows
# program) the expected text has CR LF instead.

cmake_minimum_required(VERSION 3.25)

set(environment --unset=NO_COLOR)
set(arguments "")
set(script "")
set(expected_name "")
set(expected_status 0)
set(expected_errors "")
set(history_file "${WORK_DIR}/playground_options_${CASE}.history")
file(REMOVE "${history_file}")

macro(usage_error message)
    set(expected_errors "list_playground: ${message}\n")
    set(expected_status 2)
endmacro()

if(CASE STREQUAL "colour_always")
    set(arguments --color=always)
    set(script colour)
elseif(CASE STREQUAL "colour_alone")
    set(arguments --color)
    set(script colour)
elseif(CASE STREQUAL "colour_always_over_no_color")
    set(environment NO_COLOR=1)
    set(arguments --color=always)
    set(script colour)
elseif(CASE STREQUAL "colour_auto")
    set(script errors)
elseif(CASE STREQUAL "colour_auto_no_color")
    set(environment NO_COLOR=1)
    set(arguments --color=auto)
    set(script errors)
elseif(CASE STREQUAL "colour_never")
    set(arguments --color=never)
    set(script trace)
elseif(CASE STREQUAL "colour_never_no_color")
    set(environment NO_COLOR=1)
    set(arguments --color=never)
    set(script trace)
elseif(CASE STREQUAL "history_script")
    set(arguments --history "${history_file}")
    set(script handles)
elseif(CASE STREQUAL "colour_invalid")
    set(arguments --color=maybe)
    usage_error("invalid argument 'maybe' for --color; expected always, never or auto")
elseif(CASE STREQUAL "colour_empty")
    set(arguments --color=)
    usage_error("invalid argument '' for --color; expected always, never or auto")
elseif(CASE STREQUAL "history_missing")
    set(arguments --history)
    usage_error("--history needs a FILE; expected --history FILE")
elseif(CASE STREQUAL "history_empty")
    set(arguments --history=)
    usage_error("--history needs a FILE; expected --history FILE")
else()
    message(FATAL_ERROR "unknown CASE '${CASE}'")
endif()

set(expected_output "")
set(input_file "")
if(script)
    set(input_file "${CASES}/${script}.txt")
    foreach(stream IN ITEMS out err)
        set(text "")
        if(EXISTS "${CASES}/${script}.${stream}")
            file(READ "${CASES}/${script}.${stream}" text)
        endif()
        set(expected_${stream} "${text}")
    endforeach()
    set(expected_output "${expected_out}")
    set(expected_errors "${expected_err}")
    if(NOT expected_errors STREQUAL "")
        set(expected_status 1)
    endif()
endif()
if(LINE_ENDING STREQUAL "CRLF")
    string(REPLACE "\n" "\r\n" expected_output "${expected_output}")
    string(REPLACE "\n" "\r\n" expected_errors "${expected_errors}")
endif()

set(output_file "${WORK_DIR}/playground_options_${CASE}.out")
set(errors_file "${WORK_DIR}/playground_options_${CASE}.err")
include("${CMAKE_CURRENT_LIST_DIR}/check_bytes.cmake")
bounded_run(status failures
    COMMAND "${CMAKE_COMMAND}" -E env ${environment} ${EMULATOR} "${PROGRAM}" ${arguments}
    INPUT_FILE "${input_file}" OUTPUT_FILE "${output_file}" ERROR_FILE "${errors_file}")
if(NOT status STREQUAL "${expected_status}")
    string(APPEND failures "exit status: expected ${expected_status}, got '${status}'\n")
endif()
check_bytes("standard output" "${output_file}" "${expected_output}")
check_bytes("standard error" "${errors_file}" "${expected_errors}")
if(EXISTS "${history_file}")
    string(APPEND failures "a history file was written\n")
endif()

if(failures)
    message(FATAL_ERROR "case ${CASE}:\n${failures}")
endif()
