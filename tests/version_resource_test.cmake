# Checks that a Windows program carries a version resource with the project's
# version and names: its fixed part (signature 0xFEEF04BD, then the file and
# product versions) and its strings, which are UTF-16.
#
#   cmake -DPROGRAM=<exe> -DVERSION=<major.minor.patch> -DPRODUCT=<name> -P version_resource_test.cmake

cmake_minimum_required(VERSION 3.25)

file(READ "${PROGRAM}" bytes HEX)

# Hex of `text` as UTF-16LE (the texts here are ASCII).
function(utf16_hex out text)
    string(HEX "${text}" hex)
    string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
    set(${out} "${hex}" PARENT_SCOPE)
endfunction()

# Hex of a 16-bit little-endian number.
function(word_hex out number)
    math(EXPR low "${number} & 255" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR high "(${number} >> 8) & 255" OUTPUT_FORMAT HEXADECIMAL)
    string(REGEX REPLACE "^0x" "" low "${low}")
    string(REGEX REPLACE "^0x" "" high "${high}")
    string(LENGTH "${low}" length)
    if(length EQUAL 1)
        set(low "0${low}")
    endif()
    string(LENGTH "${high}" length)
    if(length EQUAL 1)
        set(high "0${high}")
    endif()
    set(${out} "${low}${high}" PARENT_SCOPE)
endfunction()

string(REPLACE "." ";" parts "${VERSION}")
list(GET parts 0 major)
list(GET parts 1 minor)
list(GET parts 2 patch)
word_hex(major_hex ${major})
word_hex(minor_hex ${minor})
word_hex(patch_hex ${patch})
# Signature, structure version 1.0, then each version as (minor, major), (0, patch).
set(fixed "bd04effe00000100${minor_hex}${major_hex}0000${patch_hex}${minor_hex}${major_hex}0000${patch_hex}")

set(failures "")
string(FIND "${bytes}" "${fixed}" at)
if(at EQUAL -1)
    string(APPEND failures "  no fixed version information for ${VERSION}\n")
endif()
foreach(text IN ITEMS VS_VERSION_INFO FileVersion ProductVersion FileDescription
        "${VERSION}" "${PRODUCT}")
    utf16_hex(text_hex "${text}")
    string(FIND "${bytes}" "${text_hex}" at)
    if(at EQUAL -1)
        string(APPEND failures "  no '${text}' in the version strings\n")
    endif()
endforeach()

if(failures)
    message(FATAL_ERROR "${PROGRAM} has no proper version resource:\n${failures}")
endif()
