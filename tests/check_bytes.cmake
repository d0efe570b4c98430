# Compares a file's bytes with a text, both as hex, so that CR LF line ends are
# checked exactly, and appends any difference to the caller's `failures`.
function(check_bytes what file expected_text)
    file(READ "${file}" actual_hex HEX)
    string(HEX "${expected_text}" expected_hex)
    if(NOT actual_hex STREQUAL expected_hex)
        file(READ "${file}" actual_text)
        set(failures "${failures}${what} differs\n--- expected:\n${expected_text}\n--- actual:\n${actual_text}\n--- expected (hex): ${expected_hex}\n--- actual   (hex): ${actual_hex}\n" PARENT_SCOPE)
    endif()
endfunction()
