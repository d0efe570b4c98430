# Writes the list's source as a script for the page, which shows it beside the
# drawing:
#
#   window.linkedListSource = {file: "linked_list.cpp", lines: [[1, "..."], ...]};
#
# without its trace points, so that the learner reads the list's own code:
# gone are each line that is only a TRACE(...); statement, the one line that
# includes TRACE_HEADER, and a blank line that would then follow another.
# Each line kept keeps its number in the file. The strings are ASCII:
# anything else is written as \uXXXX.
#
#   cmake -DSOURCE=<file.cpp> -DTRACE_HEADER=<name.hpp> -DOUTPUT=<file.js>
#         -P embed_source.cmake

cmake_minimum_required(VERSION 3.25)

# Sets `out` to `text` as the inside of a JavaScript string literal.
function(js_string text out)
    string(REPLACE "\\" "\\\\" escaped "${text}")
    string(REPLACE "\"" "\\\"" escaped "${escaped}")
    # Printable ASCII (and tabs) needs nothing more.
    if(NOT escaped MATCHES "[^\t -~]")
        set(${out} "${escaped}" PARENT_SCOPE)
        return()
    endif()
    # Otherwise the bytes are decoded as UTF-8, one code point at a time.
    string(HEX "${escaped}" hex)
    string(LENGTH "${hex}" hex_length)
    set(result "")
    set(index 0)
    while(index LESS hex_length)
        string(SUBSTRING "${hex}" ${index} 2 byte)
        math(EXPR index "${index} + 2")
        math(EXPR code "0x${byte}")
        if(code GREATER_EQUAL 32 AND code LESS 127 OR code EQUAL 9)
            string(ASCII ${code} character)
            string(APPEND result "${character}")
            continue()
        endif()
        set(following 0)
        if(code GREATER_EQUAL 240)
            set(following 3)
            math(EXPR code "${code} & 0x07")
        elseif(code GREATER_EQUAL 224)
            set(following 2)
            math(EXPR code "${code} & 0x0F")
        elseif(code GREATER_EQUAL 192)
            set(following 1)
            math(EXPR code "${code} & 0x1F")
        elseif(code GREATER_EQUAL 128)
            set(code 65533)  # a byte out of place: the replacement character
        endif()
        while(following GREATER 0 AND index LESS hex_length)
            string(SUBSTRING "${hex}" ${index} 2 byte)
            math(EXPR index "${index} + 2")
            math(EXPR code "(${code} << 6) | (0x${byte} & 0x3F)")
            math(EXPR following "${following} - 1")
        endwhile()
        set(units ${code})
        if(code GREATER 65535)
            math(EXPR high "0xD800 | ((${code} - 0x10000) >> 10)")
            math(EXPR low "0xDC00 | (${code} & 0x3FF)")
            set(units ${high} ${low})
        endif()
        foreach(unit IN LISTS units)
            math(EXPR unit "${unit}" OUTPUT_FORMAT HEXADECIMAL)
            string(REPLACE "0x" "000" unit "${unit}")
            string(LENGTH "${unit}" unit_length)
            math(EXPR start "${unit_length} - 4")
            string(SUBSTRING "${unit}" ${start} 4 unit)
            string(APPEND result "\\u${unit}")
        endforeach()
    endwhile()
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The file is read whole and cut at each line end by hand: a CMake list would
# split the lines at their semicolons and drop the empty ones.
file(READ "${SOURCE}" rest)
set(entries "")
set(number 0)
set(last_written_blank FALSE)
string(REPLACE "." "\\." trace_include "#include \"${TRACE_HEADER}\"")
while(NOT rest STREQUAL "")
    string(FIND "${rest}" "\n" end)
    if(end EQUAL -1)
        set(line "${rest}")
        set(rest "")
    else()
        string(SUBSTRING "${rest}" 0 ${end} line)
        math(EXPR end "${end} + 1")
        string(SUBSTRING "${rest}" ${end} -1 rest)
    endif()
    string(REGEX REPLACE "\r$" "" line "${line}")
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*TRACE[ \t]*\\([^;]*\\)[ \t]*;[ \t]*$"
       OR line MATCHES "^[ \t]*${trace_include}[ \t]*$")
        continue()
    endif()
    set(blank FALSE)
    if(line MATCHES "^[ \t]*$")
        set(blank TRUE)
        if(last_written_blank)
            continue()
        endif()
    endif()
    js_string("${line}" text)
    string(APPEND entries "    [${number}, \"${text}\"],\n")
    set(last_written_blank ${blank})
endwhile()

get_filename_component(file_name "${SOURCE}" NAME)
js_string("${file_name}" file_name)
file(WRITE "${OUTPUT}" "// Written by web/embed_source.cmake from ${file_name}: edit that file instead.
window.linkedListSource = {file: \"${file_name}\", lines: [
${entries}]};
")
