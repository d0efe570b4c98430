# What the test scripts that run a program share: limits that a program gone
# wrong (one that loops, say) cannot pass, so that it neither outlives its
# test nor fills the memory or the disk.
#
# RUN_SECONDS (given by the caller, 20 by default) bounds one run.
# bounded_command(<out-var> <command>...) gives the command to run:
#   - under `timeout`, which after RUN_SECONDS kills it and everything that
#     it started (its process group, so a shell's children too) with SIGKILL,
#     which no program can catch or ignore;
#   - run natively (no emulator), under `prlimit`, so that no file it writes
#     grows past run_output_bytes (it is killed by SIGXFSZ instead).
# execute_process gets TIMEOUT ${run_timeout}, which bounded_command sets a
# little longer, so that `timeout` does the killing; on a host without
# `timeout`, execute_process kills the program and its children itself.
# read_bounded(<out-var> <file> [HEX]) reads at most run_output_bytes of the
# file; the caller's output checks then fail on what is cut.
# run_limit_report(<out-var> <status>) says which limit ended the run, if any.
# bounded_run(<status-var> <report-var> COMMAND <command>... OUTPUT_FILE <file>
#             ERROR_FILE <file> [INPUT_FILE <file>]) runs the command so
# bounded, and sets its exit status and run_limit_report's line.

if(NOT RUN_SECONDS)
    set(RUN_SECONDS 20)
endif()
set(run_output_bytes 1048576)  # 1 MiB: the longest expected output is 5 kB
find_program(TIMEOUT_EXECUTABLE timeout)
find_program(PRLIMIT_EXECUTABLE prlimit)

# Also sets run_timeout, for execute_process, from RUN_SECONDS as it is now.
function(bounded_command out)
    math(EXPR timeout "${RUN_SECONDS} + 15")
    set(run_timeout ${timeout} PARENT_SCOPE)
    set(command ${ARGN})
    if(PRLIMIT_EXECUTABLE AND NOT EMULATOR)
        set(command "${PRLIMIT_EXECUTABLE}" "--fsize=${run_output_bytes}" -- ${command})
    endif()
    if(TIMEOUT_EXECUTABLE)
        set(command "${TIMEOUT_EXECUTABLE}" --signal=KILL ${RUN_SECONDS} ${command})
    endif()
    set(${out} ${command} PARENT_SCOPE)
endfunction()

function(read_bounded out file)
    set(hex "")
    if(ARGV2 STREQUAL "HEX")
        set(hex HEX)
    endif()
    file(READ "${file}" text LIMIT ${run_output_bytes} ${hex})
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A line for the failure report when the run was ended by a limit, else an
# empty text: `timeout` kills itself with the program's process group (and
# exits 124 when the program was gone already), execute_process says when it
# ended it, and a file too long kills with SIGXFSZ.
function(run_limit_report out status)
    set(report "")
    if(status STREQUAL "124" OR status MATCHES "^(Subprocess killed|Process terminated due to timeout)$")
        set(report "the program was killed at its time limit, ${RUN_SECONDS} s\n")
    elseif(status STREQUAL "SIGXFSZ" OR status MATCHES "File size limit")
        set(report "the program was killed on writing more than ${run_output_bytes} bytes to a file\n")
    endif()
    set(${out} "${report}" PARENT_SCOPE)
endfunction()

# The output goes to files, to be read back as bytes: execute_process would
# drop the CR of every CR LF if it captured the output itself.
function(bounded_run status_var report_var)
    cmake_parse_arguments(PARSE_ARGV 2 run "" "OUTPUT_FILE;ERROR_FILE;INPUT_FILE" "COMMAND")
    set(input "")
    if(run_INPUT_FILE)
        set(input INPUT_FILE "${run_INPUT_FILE}")
    endif()
    bounded_command(command ${run_COMMAND})
    execute_process(
        COMMAND ${command}
        ${input}
        OUTPUT_FILE "${run_OUTPUT_FILE}"
        ERROR_FILE "${run_ERROR_FILE}"
        RESULT_VARIABLE status
        TIMEOUT ${run_timeout})
    run_limit_report(report "${status}")
    set(${status_var} "${status}" PARENT_SCOPE)
    set(${report_var} "${report}" PARENT_SCOPE)
endfunction()
