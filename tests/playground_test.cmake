# Runs list_playground as a process and checks its standard output and
# standard error byte for byte, and its exit status.
#
#   cmake -DPROGRAM=<exe> [-DEMULATOR=<runner;args>] -DLINE_ENDING=LF|CRLF
#         -DCASES=<tests/playground> -DWORK_DIR=<scratch dir> -DVERSION=<x.y.z>
#         -DCASE=<case> [-DSTATUS=<expected exit status>] [-DRUN_SECONDS=<limit>]
#         -P playground_test.cmake
#
# The run is bounded in time and output (bounded_run.cmake): out_of_memory's
# shell and what it starts are ended together.
#
# Cases:
#   script:NAME       CASES/NAME.txt on standard input; expects CASES/NAME.out,
#                     CASES/NAME.err (none: empty) and STATUS
#   script_crlf:NAME  the same with every LF of the script turned into CR LF:
#                     the same output
#   file_argument     CASES/handles.txt named as the argument
#   trace_option      --trace and the trace script without its `trace on`
#   dash_argument     `-` as the argument, CASES/handles.txt on standard input
#   long_line         a generated line of 5,000 bytes between two commands
#   help, help_short  --help and -h
#   version           --version
#   unknown_option, too_many_arguments, missing_file, directory: usage errors
#   stdout_full       standard output on /dev/full (Linux only)
#   out_of_memory     an endless script under `ulimit -v` (Linux, no sanitizers)
#   stdin_directory   standard input opened on a directory (POSIX shell only)
#   lesson_read_error --step on a file whose reading fails (/proc/self/mem,
#                     Linux only)
#
# The expected files hold LF line ends; with LINE_ENDING=CRLF (a Windows
# program, whose standard output and error are text streams) the expected
# text has CR LF instead.

cmake_minimum_required(VERSION 3.25)

set(command ${EMULATOR} "${PROGRAM}")
set(input_file "")
set(output_file "${WORK_DIR}/playground_${CASE}.out")
set(errors_file "${WORK_DIR}/playground_${CASE}.err")
string(REPLACE ":" "_" output_file "${output_file}")
string(REPLACE ":" "_" errors_file "${errors_file}")
set(expected_output "")
set(expected_errors "")
set(expected_status 0)
set(check_output TRUE)

# Reads an expected file, or the empty text when it does not exist.
function(read_expected variable file)
    set(text "")
    if(EXISTS "${file}")
        file(READ "${file}" text)
    endif()
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# The expected results of the script NAME.
macro(expect_script name)
    read_expected(expected_output "${CASES}/${name}.out")
    read_expected(expected_errors "${CASES}/${name}.err")
endmacro()

macro(usage_error message)
    set(expected_errors "list_playground: ${message}\n")
    set(expected_status 2)
endmacro()

if(CASE MATCHES "^script:(.+)$")
    set(input_file "${CASES}/${CMAKE_MATCH_1}.txt")
    expect_script(${CMAKE_MATCH_1})
    set(expected_status ${STATUS})
elseif(CASE MATCHES "^script_crlf:(.+)$")
    file(READ "${CASES}/${CMAKE_MATCH_1}.txt" script)
    string(REPLACE "\n" "\r\n" script "${script}")
    set(input_file "${WORK_DIR}/playground_crlf_${CMAKE_MATCH_1}.txt")
    file(WRITE "${input_file}" "${script}")
    expect_script(${CMAKE_MATCH_1})
    set(expected_status ${STATUS})
elseif(CASE STREQUAL "file_argument")
    list(APPEND command "${CASES}/handles.txt")
    expect_script(handles)
elseif(CASE STREQUAL "trace_option")
    # The trace script without its first line, `trace on`, which --trace does.
    list(APPEND command --trace -)
    file(READ "${CASES}/trace.txt" script)
    string(REGEX REPLACE "^trace on\n" "" script "${script}")
    set(input_file "${WORK_DIR}/playground_trace_option.txt")
    file(WRITE "${input_file}" "${script}")
    expect_script(trace)
    string(REGEX REPLACE "^> trace on\n" "" expected_output "${expected_output}")
elseif(CASE STREQUAL "dash_argument")
    list(APPEND command -)
    set(input_file "${CASES}/handles.txt")
    expect_script(handles)
elseif(CASE STREQUAL "long_line")
    string(REPEAT "x" 5000 long_line)
    set(input_file "${WORK_DIR}/playground_long_line.txt")
    file(WRITE "${input_file}" "head 1\n${long_line}\ntail 2\n")
    expect_script(long_line)
    set(expected_status 1)
elseif(CASE STREQUAL "help" OR CASE STREQUAL "help_short")
    if(CASE STREQUAL "help")
        list(APPEND command --help)
    else()
        list(APPEND command -h)
    endif()
    read_expected(expected_output "${CASES}/help.out")
elseif(CASE STREQUAL "version")
    list(APPEND command --version)
    set(expected_output "list_playground ${VERSION}\n")
elseif(CASE STREQUAL "unknown_option")
    list(APPEND command --verbose)
    usage_error("unknown option '--verbose'; expected -h, --help, --version, --trace, --color[=WHEN], --history FILE, --step FILE, - or a file")
elseif(CASE STREQUAL "too_many_arguments")
    list(APPEND command "${CASES}/handles.txt" "${CASES}/demo.txt")
    usage_error("too many files (2); expected at most one file, or - for standard input")
elseif(CASE STREQUAL "missing_file")
    list(APPEND command no-such-script.txt)
    usage_error("cannot open 'no-such-script.txt': No such file or directory")
elseif(CASE STREQUAL "directory")
    list(APPEND command .)
    usage_error("cannot read '.': it is a directory")
elseif(CASE STREQUAL "stdout_full")
    set(input_file "${CASES}/handles.txt")
    set(output_file /dev/full)
    set(check_output FALSE)
    set(expected_errors "list_playground: writing standard output failed\n")
    set(expected_status 1)
elseif(CASE STREQUAL "out_of_memory")
    # Under a limit on its address space, a script that appends without end
    # runs out of memory: the program says so in one line, stops there,
    # releases what it holds and exits 1. Its millions of pictures are not kept.
    # (No semicolon in the shell's line: CMake would split the argument there.)
    set(command /bin/sh -c "ulimit -v 25000 && (echo 'head 0' && yes 'tail 1') | exec \"$0\" -"
        ${command})
    set(output_file /dev/null)
    set(check_output FALSE)
    set(expected_errors_pattern "^list_playground: line [0-9]+: out of memory; nothing changed\n$")
    set(expected_status 1)
elseif(CASE STREQUAL "lesson_read_error")
    # Opened, but every read fails: the lesson must not pass for an empty one.
    list(APPEND command --step /proc/self/mem)
    set(expected_errors "list_playground: reading '/proc/self/mem' failed\n")
    set(expected_status 1)
elseif(CASE STREQUAL "stdin_directory")
    set(command /bin/sh -c "exec \"$@\" < \"${CASES}\"" sh ${command})
    set(expected_errors "list_playground: reading standard input failed\n")
    set(expected_status 1)
else()
    message(FATAL_ERROR "unknown CASE '${CASE}'")
endif()

if(LINE_ENDING STREQUAL "CRLF")
    string(REPLACE "\n" "\r\n" expected_output "${expected_output}")
    string(REPLACE "\n" "\r\n" expected_errors "${expected_errors}")
endif()

include("${CMAKE_CURRENT_LIST_DIR}/check_bytes.cmake")
bounded_run(status failures COMMAND ${command} INPUT_FILE "${input_file}"
    OUTPUT_FILE "${output_file}" ERROR_FILE "${errors_file}")
if(NOT status STREQUAL "${expected_status}")
    string(APPEND failures "exit status: expected ${expected_status}, got '${status}'\n")
endif()
if(check_output)
    check_bytes("standard output" "${output_file}" "${expected_output}")
endif()
if(DEFINED expected_errors_pattern)
    read_bounded(errors "${errors_file}")
    if(NOT errors MATCHES "${expected_errors_pattern}")
        string(SUBSTRING "${errors}" 0 4096 errors)
        string(APPEND failures "standard error: expected ${expected_errors_pattern}, got (at most 4096 bytes shown):\n${errors}\n")
    endif()
else()
    check_bytes("standard error" "${errors_file}" "${expected_errors}")
endif()

if(failures)
    message(FATAL_ERROR "case ${CASE}:\n${failures}")
endif()
