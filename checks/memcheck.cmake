# Runs a program under valgrind's memcheck and fails unless it reports no
# errors and exactly the expected memory in use at exit.
#
#   cmake -DVALGRIND=<valgrind> -DPROGRAM=<program> [-DINPUT=<file for stdin>]
#         [-DSUPPRESSIONS=<file>] -DIN_USE_AT_EXIT="<N bytes in M blocks>" -P memcheck.cmake

cmake_minimum_required(VERSION 3.25)

set(command "${VALGRIND}" --leak-check=full --show-leak-kinds=all --error-exitcode=1)
if(SUPPRESSIONS)
    list(APPEND command "--suppressions=${SUPPRESSIONS}")
endif()
set(input_option "")
if(INPUT)
    set(input_option INPUT_FILE "${INPUT}")
endif()
execute_process(COMMAND ${command} "${PROGRAM}" ${input_option}
    OUTPUT_QUIET ERROR_VARIABLE report RESULT_VARIABLE status)

set(failures "")
if(NOT report MATCHES "ERROR SUMMARY: 0 errors")
    string(APPEND failures "  memcheck found errors\n")
endif()
if(NOT report MATCHES "in use at exit: ${IN_USE_AT_EXIT}")
    string(APPEND failures "  expected ${IN_USE_AT_EXIT} in use at exit\n")
endif()
if(NOT status EQUAL 0)
    string(APPEND failures "  exit status ${status}\n")
endif()
if(failures)
    message(FATAL_ERROR "${PROGRAM} under memcheck:\n${failures}\n${report}")
endif()
