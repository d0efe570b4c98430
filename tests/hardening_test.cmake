# Reports each release protection of a program twice: asked for (its flag is
# on the compile or link commands of the build: compile_commands.json,
# build.ninja) and in effect (what the binary shows: ELF program headers,
# dynamic section, notes and code, or the PE header and code). Fails when a
# flag is missing, or when a protection that must be in effect is not. Those
# that are not ours to give (a CET note, the checked __*_chk calls, which
# only the code of libraries linked in makes) are reported with what the
# binary shows, never as failures (docs/releases.md).
#
#   cmake -DPROGRAM=<binary> -DTARGET=<target name> -DBUILD_DIR=<build tree>
#         -DFORMAT=ELF|PE -DREADELF=<readelf> -DOBJDUMP=<objdump>
#         [-DPOSITION_INDEPENDENT=ON] [-DMAP=<the linker's map>] -P hardening_test.cmake
#
# POSITION_INDEPENDENT: the ELF program must be position-independent, so that
# its addresses are randomised. MAP: the checked calls are counted by where
# their code came from, each library's archive or our own objects.

cmake_minimum_required(VERSION 3.25)

# Each run of a tool here takes a second or so; a hang ends well within the
# test's own limit.
set(tool_seconds 45)

set(failures "")
set(report "")
macro(fail what)
    string(APPEND failures "  ${what}\n")
endmacro()

# One entry of the report: `name`, the flags asked for, and what the binary
# shows: SHOWS when the protection is there (the WHEN condition, as if() takes
# it, holds), else OTHERWISE (when given). REQUIRED: failing unless it is there.
function(protection name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "REQUIRED" "ASKED;SHOWS;OTHERWISE" "WHEN")
    set(shows "${arg_SHOWS}")
    if(${arg_WHEN})
        set(verdict "in effect")
    else()
        if(DEFINED arg_OTHERWISE)
            set(shows "${arg_OTHERWISE}")
        endif()
        set(verdict "not in effect")
        if(arg_REQUIRED)
            set(verdict "NOT IN EFFECT")
            string(APPEND failures "  ${name} is not in effect: ${shows}\n")
            set(failures "${failures}" PARENT_SCOPE)
        endif()
    endif()
    string(APPEND report "  ${name}\n    asked for: ${arg_ASKED}\n    ${verdict}: ${shows}\n")
    set(report "${report}" PARENT_SCOPE)
endfunction()

# Asked for: every compile command of our own sources, and the program's link.
set(compile_flags -fstack-protector-strong -fcf-protection=full -D_FORTIFY_SOURCE=3 -D_GLIBCXX_ASSERTIONS)
if(FORMAT STREQUAL "ELF")
    # Windows code probes large stack frames anyway.
    list(APPEND compile_flags -fstack-clash-protection)
endif()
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

# Runs a tool on the program: its standard output into <out>.
function(tool_output out)
    execute_process(COMMAND ${ARGN} "${PROGRAM}" OUTPUT_VARIABLE output COMMAND_ERROR_IS_FATAL ANY TIMEOUT ${tool_seconds})
    set(${out} "${output}" PARENT_SCOPE)
endfunction()

# In effect, first what both formats show in the code.
tool_output(code "${OBJDUMP}" -d --no-show-raw-insn)
tool_output(main_code "${OBJDUMP}" -d --no-show-raw-insn --disassemble=main)
# The C library is linked in whole with its own __*_chk functions, so only
# a call to one (or a jump, a tail call) shows that fortified headers chose it.
string(REGEX MATCHALL "\n *[0-9a-f]+:[\t ]+(call|jmp)q?[\t ]+[^\n<]*<(__imp_)?__[a-z0-9_]+_chk>" checked_calls "${code}")
list(FILTER checked_calls EXCLUDE REGEX "__stack_chk")
list(LENGTH checked_calls checked_call_count)

# Where the code of each checked call came from, by the input section of the
# linker's map that holds its address: `<archive> <count>` for each library,
# `our objects <count>` for the build's own (LTO's partitions of them too).
# Both the map's sections and the calls come in the order of their addresses.
function(checked_calls_by_origin out)
    file(READ "${MAP}" map)
    string(FIND "${map}" "\nLinker script and memory map" at)
    string(SUBSTRING "${map}" ${at} -1 map)
    string(REGEX MATCHALL "\n \\.text[^ \n]*[ \n]+0x[0-9a-f]+ +0x[0-9a-f]+ [^\n]+" sections "${map}")
    set(origins "")
    set(section 0)
    list(LENGTH sections section_count)
    foreach(call IN LISTS checked_calls)
        string(REGEX MATCH "^\n *([0-9a-f]+):" call "${call}")
        math(EXPR address "0x${CMAKE_MATCH_1}")
        set(origin "")
        while(section LESS section_count)
            list(GET sections ${section} entry)
            string(REGEX MATCH "0x([0-9a-f]+) +0x([0-9a-f]+) ([^\n]+)$" entry "${entry}")
            math(EXPR start "0x${CMAKE_MATCH_1}")
            math(EXPR end "0x${CMAKE_MATCH_1} + 0x${CMAKE_MATCH_2}")
            if(address LESS end AND address GREATER_EQUAL start)
                set(origin "${CMAKE_MATCH_3}")
                break()
            endif()
            math(EXPR section "${section} + 1")
        endwhile()
        if(NOT origin)
            set(origin "an unknown object")
        elseif(origin MATCHES "^(/[^(]+\\.a)\\(")
            file(REAL_PATH "${CMAKE_MATCH_1}" archive)
            cmake_path(GET archive FILENAME origin)
        else()
            cmake_path(IS_PREFIX BUILD_DIR "${origin}" NORMALIZE ours)
            if(ours OR NOT IS_ABSOLUTE "${origin}" OR origin MATCHES "\\.ltrans\\.o$")
                set(origin "our objects")
            endif()
        endif()
        list(APPEND origins "${origin}")
    endforeach()
    set(counts "")
    set(distinct ${origins})
    list(REMOVE_DUPLICATES distinct)
    foreach(origin IN LISTS distinct)
        set(count 0)
        foreach(each IN LISTS origins)
            if(each STREQUAL origin)
                math(EXPR count "${count} + 1")
            endif()
        endforeach()
        list(APPEND counts "${count} in ${origin}")
    endforeach()
    if(NOT "our objects" IN_LIST distinct)
        list(APPEND counts "none in our objects")
    endif()
    list(JOIN counts ", " counts)
    set(${out} "${counts}" PARENT_SCOPE)
endfunction()
string(REGEX MATCHALL "endbr64" landing_pads "${code}")
list(LENGTH landing_pads landing_pad_count)

set(jumps ${checked_calls})
list(FILTER jumps INCLUDE REGEX "[\t ]jmpq?[\t ]")
list(LENGTH jumps tail_calls)
set(checked_calls_shown "${checked_call_count} calls to checked __*_chk functions (${tail_calls} of them tail calls)")
if(MAP AND checked_call_count GREATER 0)
    checked_calls_by_origin(origins)
    string(APPEND checked_calls_shown ": ${origins}")
endif()
file(STRINGS "${PROGRAM}" assertion_message REGEX "Assertion '%s' failed" LIMIT_COUNT 1)

protection("stack protector" REQUIRED ASKED "-fstack-protector-strong"
    WHEN main_code MATCHES "<__stack_chk_fail>"
    SHOWS "main checks its stack canary (calls __stack_chk_fail)"
    OTHERWISE "main checks no stack canary (no call to __stack_chk_fail)")
protection("checked C library calls" ASKED "-D_FORTIFY_SOURCE=3"
    WHEN checked_call_count GREATER 0
    SHOWS "${checked_calls_shown}"
    OTHERWISE "no call to a checked __*_chk function: the code calls nothing that the fortified headers guard")
protection("standard library assertions" ASKED "-D_GLIBCXX_ASSERTIONS"
    WHEN assertion_message
    SHOWS "the standard library's checks are compiled in (the binary holds their failure message)"
    OTHERWISE "the program uses none of the standard library's checked operations")

if(FORMAT STREQUAL "ELF")
    tool_output(headers "${READELF}" -lW)
    tool_output(dynamic "${READELF}" -dW)
    tool_output(file_header "${READELF}" -hW)
    tool_output(notes "${READELF}" -nW)

    # GCC probes only a frame of a page or more, or of a variable size.
    string(REGEX MATCHALL "\n[^\n]*[\t ]or[lq]?[\t ]+\\$0x0,[^\n]*\\(%rsp\\)" probes "${code}")
    list(LENGTH probes probe_count)

    set(bound_at "BIND_NOW in the dynamic section: every relocation is resolved before main")
    if(dynamic MATCHES "There is no dynamic section")
        set(bound_at "no dynamic section: nothing is bound at run time")
    endif()

    # The segment that maps .rodata must not be executable (code apart from data).
    set(rodata_segment "")
    string(REGEX MATCH "Section to Segment mapping:.*" mapping "${headers}")
    string(REGEX MATCH "\n +([0-9]+) +[^\n]*\\.rodata[ \n]" rodata_line "${mapping}")
    if(rodata_line)
        set(segment ${CMAKE_MATCH_1})
        string(REGEX MATCHALL "\n  [A-Z_]+ +0x[^\n]*" segments "${headers}")
        list(GET segments ${segment} rodata_segment)
    endif()

    if(link MATCHES " -static-pie( |\n)")
        set(asked "-static-pie")
    elseif(link MATCHES " -static( |\n)")
        set(asked "no: linked -static, not position-independent")
    else()
        set(asked "the compiler's default")
    endif()
    set(pie_required "")
    if(POSITION_INDEPENDENT)
        set(pie_required REQUIRED)
    endif()

    protection("stack clash protection" ASKED "-fstack-clash-protection"
        WHEN probe_count GREATER 0
        SHOWS "${probe_count} stack probes"
        OTHERWISE "no stack probe: no function of ours has a frame large enough, or of a variable size, to need one")
    protection("control-flow protection (CET)" ASKED "-fcf-protection=full"
        WHEN notes MATCHES "x86 feature: IBT, SHSTK"
        SHOWS "the GNU property note marks it IBT and SHSTK"
        OTHERWISE "no IBT/SHSTK property note, though the code has its ${landing_pad_count} endbr64 landing pads: the C library's start-up objects carry no such marking, so the linker drops it")
    protection("read-only relocations" REQUIRED ASKED "-z relro"
        WHEN headers MATCHES "\n +GNU_RELRO "
        SHOWS "a GNU_RELRO segment"
        OTHERWISE "no GNU_RELRO segment")
    protection("immediate binding" REQUIRED ASKED "-z now"
        WHEN dynamic MATCHES "There is no dynamic section|BIND_NOW|FLAGS_1[^\n]*NOW"
        SHOWS "${bound_at}"
        OTHERWISE "a dynamic section without BIND_NOW")
    protection("non-executable stack" REQUIRED ASKED "-z noexecstack"
        WHEN headers MATCHES "\n +GNU_STACK [^\n]* RW +0x"
        SHOWS "GNU_STACK is read-write only"
        OTHERWISE "GNU_STACK is executable, or missing")
    protection("code apart from data" REQUIRED ASKED "-z separate-code"
        WHEN rodata_segment AND NOT rodata_segment MATCHES " [R ][W ]E +0x"
        SHOWS ".rodata lies in a segment that is not executable"
        OTHERWISE ".rodata lies in an executable segment, or in none")
    protection("address randomisation (PIE)" ${pie_required} ASKED "${asked}"
        WHEN file_header MATCHES "\n +Type: +DYN "
        SHOWS "ELF type DYN: loaded at a random address"
        OTHERWISE "ELF type EXEC: loaded at a fixed address")
else()
    tool_output(headers "${OBJDUMP}" -p)
    tool_output(sections "${OBJDUMP}" -h)
    foreach(characteristic IN ITEMS HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT)
        set(has_${characteristic} OFF)
        if(headers MATCHES "DllCharacteristics[^\n]*\n([\t ]+[A-Z_]+\n)*[\t ]+${characteristic}\n")
            set(has_${characteristic} ON)
        endif()
    endforeach()

    protection("control-flow protection (CET)" ASKED "-fcf-protection=full"
        WHEN headers MATCHES "CET_COMPAT"
        SHOWS "marked CET-compatible"
        OTHERWISE "the code has its ${landing_pad_count} endbr64 landing pads, but a PE file has no mark for them and this one is not marked CET-compatible")
    protection("address randomisation" REQUIRED ASKED "--dynamicbase --high-entropy-va"
        WHEN has_DYNAMIC_BASE AND has_HIGH_ENTROPY_VA AND sections MATCHES "\n +[0-9]+ \\.reloc "
        SHOWS "DllCharacteristics DYNAMIC_BASE and HIGH_ENTROPY_VA, and a .reloc section to move it by"
        OTHERWISE "DYNAMIC_BASE, HIGH_ENTROPY_VA or the .reloc section is missing")
    protection("non-executable stack and data" REQUIRED ASKED "--nxcompat"
        WHEN has_NX_COMPAT
        SHOWS "DllCharacteristics NX_COMPAT"
        OTHERWISE "DllCharacteristics lacks NX_COMPAT")
endif()

if(failures)
    message(FATAL_ERROR "${PROGRAM} lacks protections:\n${failures}\nasked for and in effect:\n${report}")
endif()
message(STATUS "${PROGRAM}: asked for and in effect\n${report}")
