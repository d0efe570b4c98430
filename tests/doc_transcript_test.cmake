# Runs the playground on the script of each transcript in a Markdown document
# and compares what it prints with the transcript, so that the documentation
# cannot drift from the program. A transcript is a line
#   $ printf '<script>' | build/run/app/list_playground [--trace]
# or, for a lesson of the project run with --step from an empty input,
#   $ build/run/app/list_playground --step <lessons/name.txt> < /dev/null
# followed by what the program writes to standard output and standard error, in
# order, up to the end of the code block or up to `$ echo $?` and the exit
# status (0 when it is not shown).
#
#   cmake -DDOCUMENT=<file.md> -DPROGRAM=<list_playground> [-DRUN_SECONDS=<limit>]
#         -P doc_transcript_test.cmake
#
# Each run is bounded in time and output (bounded_run.cmake).

cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/bounded_run.cmake")

get_filename_component(document_name "${DOCUMENT}" NAME_WE)
set(transcripts 0)

# Runs transcript number `number` and fails when the program does otherwise.
function(check_transcript number script options expected expected_status)
    # Standard output is flushed at every step and standard error is
    # unbuffered, so one file for both keeps them in the transcript's order.
    set(script_file "${CMAKE_CURRENT_BINARY_DIR}/${document_name}_transcript_${number}.txt")
    set(output_file "${CMAKE_CURRENT_BINARY_DIR}/${document_name}_transcript_${number}.out")
    file(WRITE "${script_file}" "${script}")
    bounded_command(command "${PROGRAM}" ${options})
    execute_process(
        COMMAND ${command}
        INPUT_FILE "${script_file}"
        OUTPUT_FILE "${output_file}"
        ERROR_FILE "${output_file}"
        RESULT_VARIABLE status
        TIMEOUT ${run_timeout})
    read_bounded(actual "${output_file}")
    if(NOT actual STREQUAL expected OR NOT status STREQUAL expected_status)
        run_limit_report(limit "${status}")
        string(SUBSTRING "${actual}" 0 4096 actual)
        message(FATAL_ERROR "${DOCUMENT}: transcript ${number} differs from what the program does\n${limit}"
            "--- documented (exit status ${expected_status}):\n${expected}"
            "--- actual (exit status ${status}, at most 4096 bytes shown):\n${actual}")
    endif()
endfunction()

file(STRINGS "${DOCUMENT}" lines)
set(state before)
foreach(line IN LISTS lines)
    if(state STREQUAL "before")
        if(line MATCHES "^\\$ printf '([^']*)' \\| build/run/app/list_playground( --trace)?$")
            string(REPLACE "\\n" "\n" script "${CMAKE_MATCH_1}")
            string(STRIP "${CMAKE_MATCH_2}" options)
            set(expected "")
            set(expected_status 0)
            set(state output)
        elseif(line MATCHES "^\\$ build/run/app/list_playground --step (lessons/[^ ]+) < /dev/null$")
            # The lesson's path is the project's, whose root is above tests/.
            set(script "")
            set(options --step "${CMAKE_CURRENT_LIST_DIR}/../${CMAKE_MATCH_1}")
            set(expected "")
            set(expected_status 0)
            set(state output)
        endif()
        continue()
    endif()
    if(state STREQUAL "output" AND line STREQUAL "$ echo $?")
        set(state status)
        continue()
    endif()
    if(state STREQUAL "status")
        set(expected_status "${line}")
    elseif(NOT line STREQUAL "```")
        string(APPEND expected "${line}\n")
        continue()
    endif()
    math(EXPR transcripts "${transcripts} + 1")
    check_transcript(${transcripts} "${script}" "${options}" "${expected}" "${expected_status}")
    set(state before)
endforeach()
if(transcripts EQUAL 0)
    message(FATAL_ERROR "${DOCUMENT} holds no playground transcript")
endif()
