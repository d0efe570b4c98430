# Runs list_playground on a lesson as a process and checks its standard
# output, standard error and exit status.
#
#   cmake -DPROGRAM=<exe> [-DEMULATOR=<runner;args>] -DLINE_ENDING=LF|CRLF
#         -DWORK_DIR=<scratch dir> -DCASE=<case> [-DLESSON=<lesson.txt>]
#         [-DSOLUTION=<command,...>] [-DEXPECTED=<transcript>]
#         [-DRUN_SECONDS=<limit>] -P lesson_test.cmake
#
# The run is bounded in time and output (tests/bounded_run.cmake), and its
# standard input is an empty file, so that --step never waits.
#
# Cases:
#   solved             LESSON with the SOLUTION's commands appended, as a
#                      script: its challenge is solved within its budget,
#                      nothing is rejected, exit status 0
#   step               --step LESSON: standard output is EXPECTED byte for
#                      byte, standard error empty, exit status 0
#   step_errors        --step on a small lesson with a rejected command:
#                      the error names its line in the file, and the words
#                      after the last command still show
#   step_trace_colour  --step with --trace and --color: trace, cost and
#                      coloured lines among the words
#   step_missing, step_empty, step_no_file, step_directory, step_and_file:
#                      usage errors
#
# The expected texts hold LF line ends; with LINE_ENDING=CRLF (a Windows
# program) CR LF instead. The parts that standard output must hold are
# looked for in it with its line ends made LF.

cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../tests/check_bytes.cmake")

set(empty_input "${WORK_DIR}/lesson_empty_input.txt")
file(WRITE "${empty_input}" "")
set(arguments "")
set(expected_output "")
set(part_count 0)
set(expected_errors "")
set(expected_status 0)
set(check_output TRUE)

# A text that standard output must hold (kept one by one: a CMake list
# would not split at a ';' inside brackets).
macro(expect_part text)
    math(EXPR part_count "${part_count} + 1")
    set(part_${part_count} "${text}")
endmacro()

macro(usage_error message)
    set(expected_errors "list_playground: ${message}\n")
    set(expected_status 2)
endmacro()

# A lesson of the test's own.
set(small_lesson "${WORK_DIR}/lesson_${CASE}.txt")
file(WRITE "${small_lesson}" "# Build one node.\nhead 1\n\n#\n# This one is wrong:\nhead x\n# challenge: reach 2 1 within 0 links\ntail 9\n# The end.\n")

if(CASE STREQUAL "solved")
    file(READ "${LESSON}" lesson)
    string(REPLACE "," "\n" solution "${SOLUTION}")
    get_filename_component(name "${LESSON}" NAME_WE)
    set(script "${WORK_DIR}/lesson_${name}_solved.txt")
    file(WRITE "${script}" "${lesson}${solution}\n")
    set(arguments "${script}")
    set(check_output FALSE)
    expect_part("\nchallenge: solved: ")
elseif(CASE STREQUAL "step")
    set(arguments --step "${LESSON}")
    file(READ "${EXPECTED}" expected_output)
elseif(CASE STREQUAL "step_errors")
    set(arguments --step "${small_lesson}")
    set(expected_output [=[Build one node.
> head 1
head -> [1] -> null
tail -> [1] (node 1 of 1)


This one is wrong:

challenge: reach 2 1 within 0 links
> tail 9
head -> [1] -> [9] -> null
tail -> [9] (node 2 of 2)

The end.
challenge: not solved: the list never became 2 1
 memory is free for node with data 9
 memory is free for node with data 1
]=])
    set(expected_errors "list_playground: line 6: VALUE 'x' is not a whole number; expected digits with an optional leading '-'\n")
    set(expected_status 1)
elseif(CASE STREQUAL "step_trace_colour")
    set(arguments --trace --color=always "--step=${small_lesson}")
    set(check_output FALSE)
    string(ASCII 27 escape)
    expect_part("Build one node.\n> head 1\n${escape}[90mtrace: linked_list.cpp:55: ")
    expect_part("${escape}[36mcost: links followed 0, nodes allocated 1, nodes released 0${escape}[0m\nhead -> [1] -> null\n")
    expect_part("\nThe end.\n${escape}[32mchallenge: not solved: ")
    set(expected_errors "${escape}[31mlist_playground: line 6: VALUE 'x' is not a whole number; expected digits with an optional leading '-'${escape}[0m\n")
    set(expected_status 1)
elseif(CASE STREQUAL "step_missing")
    set(arguments --step)
    usage_error("--step needs a FILE; expected --step FILE")
elseif(CASE STREQUAL "step_empty")
    set(arguments --step=)
    usage_error("--step needs a FILE; expected --step FILE")
elseif(CASE STREQUAL "step_no_file")
    set(arguments --step no-such-lesson.txt)
    usage_error("cannot open 'no-such-lesson.txt': No such file or directory")
elseif(CASE STREQUAL "step_directory")
    set(arguments --step "${WORK_DIR}")
    usage_error("cannot read '${WORK_DIR}': it is a directory")
elseif(CASE STREQUAL "step_and_file")
    set(arguments --step "${small_lesson}" "${small_lesson}")
    usage_error("a file beside --step FILE; expected --step FILE alone")
else()
    message(FATAL_ERROR "unknown CASE '${CASE}'")
endif()

if(LINE_ENDING STREQUAL "CRLF")
    string(REPLACE "\n" "\r\n" expected_output "${expected_output}")
    string(REPLACE "\n" "\r\n" expected_errors "${expected_errors}")
endif()

set(output_file "${WORK_DIR}/lesson_${CASE}.out")
set(errors_file "${WORK_DIR}/lesson_${CASE}.err")
if(DEFINED name)
    set(output_file "${WORK_DIR}/lesson_${name}_${CASE}.out")
    set(errors_file "${WORK_DIR}/lesson_${name}_${CASE}.err")
endif()
bounded_run(status failures COMMAND ${EMULATOR} "${PROGRAM}" ${arguments}
    INPUT_FILE "${empty_input}" OUTPUT_FILE "${output_file}" ERROR_FILE "${errors_file}")
if(NOT status STREQUAL "${expected_status}")
    string(APPEND failures "exit status: expected ${expected_status}, got '${status}'\n")
endif()
if(check_output)
    check_bytes("standard output" "${output_file}" "${expected_output}")
endif()
# The parts are looked for with LF line ends, whatever the program's are.
read_bounded(output "${output_file}")
string(REPLACE "\r\n" "\n" output "${output}")
if(part_count GREATER 0)
    foreach(part RANGE 1 ${part_count})
        string(FIND "${output}" "${part_${part}}" found)
        if(found EQUAL -1)
            string(SUBSTRING "${output}" 0 4096 shown)
            string(APPEND failures "standard output holds no '${part_${part}}'; it is (at most 4096 bytes shown):\n${shown}\n")
        endif()
    endforeach()
endif()
check_bytes("standard error" "${errors_file}" "${expected_errors}")

if(failures)
    message(FATAL_ERROR "case ${CASE}:\n${failures}")
endif()
