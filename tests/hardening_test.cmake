# Checks that a release program carries its protections: in the compile and
# link commands of the build (compile_commands.json, build.ninja) and in the
# binary itself (ELF program headers and dynamic section, or the PE header).
#
#   cmake -DPROGRAM=<binary> -DTARGET=<target name> -DBUILD_DIR=<build tree>
#         -DFORMAT=ELF|PE -DREADELF=<readelf> -DOBJDUMP=<objdump>
#         [-DPOSITION_INDEPENDENT=ON] -P hardening_test.cmake
#
# POSITION_INDEPENDENT: the ELF program must be position-independent, so that
# its addresses are randomised.

cmake_minimum_required(VERSION 3.25)

set(failures "")
macro(fail what)
    string(APPEND failures "  ${what}\n")
endmacro()

set(compile_flags -fstack-protector-strong -fcf-protection=full -D_FORTIFY_SOURCE=3 -D_GLIBCXX_ASSERTIONS)
if(FORMAT STREQUAL "ELF")
    # Windows code probes large stack frames anyway.
    list(APPEND compile_flags -fstack-clash-protection)
endif()

# Every compile command of the build: our own sources and libraries alike.
file(READ "${BUILD_DIR}/compile_commands.json" commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
    string(JSON file GET "${commands}" ${index} file)
    string(JSON command GET "${commands}" ${index} command)
    if(file MATCHES "/(list|playground|app)/[^/]+\\.cpp$")
        foreach(flag IN LISTS compile_flags)
            string(FIND "${command}" " ${flag}" at)
            if(at EQUAL -1)
                fail("${file} is compiled without ${flag}")
            endif()
        endforeach()
    endif()
endforeach()

# The link of the program, from the Ninja build file: the one build line with
# the target's own link rule (other targets' names may hold the program's).
file(READ "${BUILD_DIR}/build.ninja" ninja)
string(REGEX MATCH "\nbuild [^\n]*: CXX_EXECUTABLE_LINKER__${TARGET}_[^\n]*\n(  [^\n]*\n)*" link "${ninja}")
if(NOT link)
    fail("no link command for ${TARGET} in build.ninja")
endif()
if(FORMAT STREQUAL "ELF")
    set(link_flags "-z,relro" "-z,now" "-z,noexecstack" "-z,separate-code")
else()
    set(link_flags "--dynamicbase" "--high-entropy-va" "--nxcompat")
endif()
foreach(flag IN LISTS link_flags)
    string(FIND "${link}" "${flag}" at)
    if(at EQUAL -1)
        fail("${TARGET} is linked without ${flag}")
    endif()
endforeach()

if(FORMAT STREQUAL "ELF")
    execute_process(COMMAND "${READELF}" -lW "${PROGRAM}" OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND "${READELF}" -dW "${PROGRAM}" OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
    if(POSITION_INDEPENDENT)
        execute_process(COMMAND "${READELF}" -hW "${PROGRAM}" OUTPUT_VARIABLE file_header COMMAND_ERROR_IS_FATAL ANY)
        if(NOT file_header MATCHES "\n +Type: +DYN ")
            fail("not position-independent (ELF type is not DYN)")
        endif()
    endif()
    if(NOT headers MATCHES "\n +GNU_RELRO ")
        fail("no GNU_RELRO segment")
    endif()
    if(NOT headers MATCHES "\n +GNU_STACK [^\n]* RW +0x")
        fail("GNU_STACK is not read-write only: an executable stack")
    endif()
    # The segment that maps .rodata must not be executable (code apart from data).
    string(REGEX MATCH "Section to Segment mapping:.*" mapping "${headers}")
    string(REGEX MATCH "\n +([0-9]+) +[^\n]*\\.rodata[ \n]" rodata_line "${mapping}")
    if(NOT rodata_line)
        fail("no segment maps .rodata")
    else()
        set(segment ${CMAKE_MATCH_1})
        string(REGEX MATCHALL "\n  [A-Z_]+ +0x[^\n]*" segments "${headers}")
        list(GET segments ${segment} rodata_segment)
        if(rodata_segment MATCHES " [R ][W ]E +0x")
            fail(".rodata lies in an executable segment")
        endif()
    endif()
    if(NOT dynamic MATCHES "There is no dynamic section")
        if(NOT dynamic MATCHES "BIND_NOW|FLAGS_1[^\n]*NOW")
            fail("dynamic section without BIND_NOW")
        endif()
    endif()
else()
    execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}" OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
    foreach(characteristic IN ITEMS HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT)
        if(NOT headers MATCHES "DllCharacteristics[^\n]*\n([\t ]+[A-Z_]+\n)*[\t ]+${characteristic}\n")
            fail("DllCharacteristics lacks ${characteristic}")
        endif()
    endforeach()
endif()

if(failures)
    message(FATAL_ERROR "${PROGRAM} lacks protections:\n${failures}")
endif()
