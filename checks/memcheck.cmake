# Runs a program under valgrind's memcheck and fails unless it reports no
# errors and exactly the expected memory in use at exit.
#
#   cmake -DVALGRIND=<valgrind> -DPROGRAM=<program> [-DINPUT=<file for stdin>]
#         [-DSUPPRESSIONS=<file>] -DIN_USE_AT_EXIT="<N bytes in M blocks>"
#         [-DRUN_SECONDS=<limit>] -P memcheck.cmake
#
# The run is bounded in time and output (tests/bounded_run.cmake); valgrind's
# report, on standard error with the program's, is read from a file.

cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../tests/bounded_run.cmake")

set(command "${VALGRIND}" --leak-check=full --show-leak-kinds=all --error-exitcode=1)
if(SUPPRESSIONS)
    list(APPEND command "--suppressions=${SUPPRESSIONS}")
endif()
set(input_option "")
if(INPUT)
    set(input_option INPUT_FILE "${INPUT}")
endif()
get_filename_component(name "${PROGRAM}" NAME)
set(report_file "${CMAKE_CURRENT_BINARY_DIR}/memcheck_${name}.txt")
bounded_command(command ${command} "${PROGRAM}")
execute_process(COMMAND ${command} ${input_option}
    OUTPUT_QUIET ERROR_FILE "${report_file}" RESULT_VARIABLE status TIMEOUT ${run_timeout})
read_bounded(report "${report_file}")

set(failures "")
if(NOT report MATCHES "ERROR SUMMARY: 0 errors")
    string(APPEND failures "  memcheck found errors\n")
endif()
if(NOT report MATCHES "in use at exit: ${IN_USE_AT_EXIT}")
    string(APPEND failures "  expected ${IN_USE_AT_EXIT} in use at exit\n")
endif()
if(NOT status EQUAL 0)
    run_limit_report(limit "${status}")
    string(APPEND failures "  exit status ${status}\n  ${limit}")
endif()
if(failures)
    message(FATAL_ERROR "${PROGRAM} under memcheck:\n${failures}\n${report}")
endif()
