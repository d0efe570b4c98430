# Checks from its symbols whether a binary holds the list's trace code: the
# traced build of the list alone defines names in namespace list_trace (its
# observer and its functions). nm reads the symbols of an ELF or PE binary,
# program or library alike.
#
#   cmake -DNM=<nm> -DBINARY=<file> -DTRACE=ABSENT|PRESENT -P trace_symbols_test.cmake

cmake_minimum_required(VERSION 3.25)

# Each run of a tool here takes a second or so; a hang ends well within the
# test's own limit.
set(tool_seconds 45)

execute_process(
    COMMAND "${NM}" -C "${BINARY}"
    OUTPUT_VARIABLE symbols
    ERROR_VARIABLE errors
    RESULT_VARIABLE status TIMEOUT ${tool_seconds})
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} -C ${BINARY} failed (${status}):\n${errors}")
endif()
# A binary without its symbols would seem to hold no trace code.
if(NOT symbols MATCHES "[0-9a-f]+ [A-Za-z] ")
    message(FATAL_ERROR "${BINARY} shows no symbols to check:\n${errors}")
endif()

string(REGEX MATCHALL "[^\n]*list_trace[^\n]*" trace_symbols "${symbols}")
list(JOIN trace_symbols "\n" trace_lines)
if(TRACE STREQUAL "ABSENT")
    if(trace_symbols)
        message(FATAL_ERROR "${BINARY} holds the list's trace code:\n${trace_lines}")
    endif()
elseif(TRACE STREQUAL "PRESENT")
    if(NOT trace_symbols)
        message(FATAL_ERROR "${BINARY} holds no trace code: no symbol in namespace list_trace")
    endif()
    message(STATUS "trace symbols:\n${trace_lines}")
else()
    message(FATAL_ERROR "unknown TRACE '${TRACE}'")
endif()
