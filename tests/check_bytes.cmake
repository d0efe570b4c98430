# Compares a file's bytes with a text, both as hex, so that CR LF line ends are
# checked exactly, and appends any difference to the caller's `failures`. At
# most run_output_bytes of the file are read (bounded_run.cmake).
include("${CMAKE_CURRENT_LIST_DIR}/bounded_run.cmake")

# The report shows the start of a long output only.
function(check_bytes what file expected_text)
    read_bounded(actual_hex "${file}" HEX)
    string(HEX "${expected_text}" expected_hex)
    if(NOT actual_hex STREQUAL expected_hex)
        file(SIZE "${file}" size)
        set(shown 4096)
        file(READ "${file}" actual_text LIMIT ${shown})
        string(SUBSTRING "${actual_hex}" 0 ${shown} actual_hex)
        set(failures "${failures}${what} differs\n--- expected:\n${expected_text}\n--- actual (${size} bytes, at most ${shown} shown):\n${actual_text}\n--- expected (hex): ${expected_hex}\n--- actual   (hex): ${actual_hex}\n" PARENT_SCOPE)
    endif()
endfunction()
