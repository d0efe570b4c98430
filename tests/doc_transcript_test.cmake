# Runs the playground on the script of a transcript in a Markdown document and
# compares what it prints with the transcript, so that the documentation
# cannot drift from the program. A transcript is a line
#   $ printf '<script>' | build/run/app/list_playground
# followed by what the program writes to standard output and standard error, in
# order, up to the end of the code block or up to `$ echo $?` and the exit
# status (0 when it is not shown).
#
#   cmake -DDOCUMENT=<file.md> -DPROGRAM=<list_playground> -P doc_transcript_test.cmake

cmake_minimum_required(VERSION 3.25)

file(STRINGS "${DOCUMENT}" lines)
set(state before)
set(expected "")
set(expected_status 0)
foreach(line IN LISTS lines)
    if(state STREQUAL "before" AND line MATCHES "^\\$ printf '([^']*)' \\| build/run/app/list_playground$")
        string(REPLACE "\\n" "\n" script "${CMAKE_MATCH_1}")
        set(state output)
    elseif(state STREQUAL "output")
        if(line STREQUAL "```")
            break()
        elseif(line STREQUAL "$ echo $?")
            set(state status)
        else()
            string(APPEND expected "${line}\n")
        endif()
    elseif(state STREQUAL "status")
        set(expected_status "${line}")
        break()
    endif()
endforeach()
if(state STREQUAL "before")
    message(FATAL_ERROR "${DOCUMENT} holds no playground transcript")
endif()

# Standard output is flushed at every line and standard error is unbuffered, so
# one pipe for both keeps them in the order of the transcript.
get_filename_component(document_name "${DOCUMENT}" NAME_WE)
set(script_file "${CMAKE_CURRENT_BINARY_DIR}/${document_name}_transcript.txt")
file(WRITE "${script_file}" "${script}")
execute_process(
    COMMAND "${PROGRAM}"
    INPUT_FILE "${script_file}"
    OUTPUT_VARIABLE actual
    ERROR_VARIABLE actual
    RESULT_VARIABLE status)
if(NOT actual STREQUAL expected OR NOT status STREQUAL expected_status)
    message(FATAL_ERROR "${DOCUMENT}: the transcript differs from what the program does\n"
        "--- documented (exit status ${expected_status}):\n${expected}"
        "--- actual (exit status ${status}):\n${actual}")
endif()
