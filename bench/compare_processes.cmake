# Compares whole processes side by side and prints their ratios:
#  - the program against eight_writes, the least a process can do for the same
#    output (its physical limit);
#  - display_lines against write_lines: lines written through the list, each
#    flushed, against one write call per line, both to /dev/null.
#
# Times (hyperfine): medians are compared, since a virtual machine's
# occasional stalls skew the means, and each pair runs in both orders, since
# whichever runs first tends to be slower. They move by a tenth or more from
# run to run on a busy machine.
#
# Instructions (valgrind's callgrind): every instruction a process runs in
# user space. A count repeats exactly from run to run of the same binary from
# the same directory, so its ratio is the stable figure; the kernel's share
# (start-up, page faults, the write calls) is in the times only. glibc's
# start-up reads the whole environment at each of its look-ups, some 500
# instructions per variable, so the processes are counted with an empty one,
# their output to /dev/null as when timed. Each count is left in
# callgrind.<program>.out for callgrind_annotate.
#
#   cmake -DPROGRAM=... -DEIGHT_WRITES=... -DDISPLAY_LINES=... -DWRITE_LINES=...
#         -DLINES=<lines that display_lines writes> -DPROGRAM_RUNS=N -DLINE_RUNS=N
#         -P compare_processes.cmake

cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/numbers.cmake")

find_program(HYPERFINE hyperfine)
find_program(VALGRIND valgrind)

# Sets <out> to the median wall time, in nanoseconds, of result <index> of a
# hyperfine JSON report.
function(median_ns out report index)
    string(JSON median GET "${report}" results ${index} median)
    scaled_integer(nanoseconds ${median} 9)
    set(${out} ${nanoseconds} PARENT_SCOPE)
endfunction()

# Runs hyperfine on two commands in both orders; sets <prefix>_first and <prefix>_second to each one's
# median wall time in nanoseconds, averaged over the two orders.
function(time_pair prefix runs first second)
    set(json "${CMAKE_CURRENT_BINARY_DIR}/${prefix}.json")
    set(first_total 0)
    set(second_total 0)
    foreach(order IN ITEMS forward backward)
        if(order STREQUAL "forward")
            set(commands "${first}" "${second}")
        else()
            set(commands "${second}" "${first}")
        endif()
        execute_process(
            COMMAND "${HYPERFINE}" -N --style basic --warmup 20 --runs ${runs} --output null
                --export-json "${json}" ${commands}
            COMMAND_ERROR_IS_FATAL ANY)
        file(READ "${json}" report)
        if(order STREQUAL "forward")
            median_ns(first_ns "${report}" 0)
            median_ns(second_ns "${report}" 1)
        else()
            median_ns(first_ns "${report}" 1)
            median_ns(second_ns "${report}" 0)
        endif()
        math(EXPR first_total "${first_total} + ${first_ns}")
        math(EXPR second_total "${second_total} + ${second_ns}")
    endforeach()
    math(EXPR first_mean "${first_total} / 2")
    math(EXPR second_mean "${second_total} / 2")
    set(${prefix}_first ${first_mean} PARENT_SCOPE)
    set(${prefix}_second ${second_mean} PARENT_SCOPE)
endfunction()

# Sets <out> to the instructions that <program> runs, counted by callgrind with
# an empty environment, nothing on its input and its output to /dev/null.
function(count_instructions out program)
    get_filename_component(name "${program}" NAME)
    set(counts "${CMAKE_CURRENT_BINARY_DIR}/callgrind.${name}.out")
    execute_process(
        COMMAND env -i "${VALGRIND}" --tool=callgrind "--callgrind-out-file=${counts}" "${program}"
        INPUT_FILE /dev/null
        OUTPUT_FILE /dev/null
        ERROR_VARIABLE messages
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "callgrind could not count ${program} (${status}):\n${messages}")
    endif()
    # The header's summary line holds the total of the one event counted, Ir.
    file(STRINGS "${counts}" summary REGEX "^summary: [0-9]+$")
    if(NOT summary)
        message(FATAL_ERROR "no instruction total in ${counts}")
    endif()
    string(REGEX REPLACE "^summary: " "" instructions "${summary}")
    set(${out} ${instructions} PARENT_SCOPE)
endfunction()

# Sets <out> to a whole number with its digits in groups of three: 1,234,567.
function(grouped out number)
    set(text "")
    while(number GREATER_EQUAL 1000)
        math(EXPR group "${number} % 1000 + 1000")
        string(SUBSTRING "${group}" 1 3 group)
        set(text ",${group}${text}")
        math(EXPR number "${number} / 1000")
    endwhile()
    set(${out} "${number}${text}" PARENT_SCOPE)
endfunction()

# Right-aligns <text> in <width> columns.
function(right_aligned out text width)
    string(LENGTH "${text}" length)
    math(EXPR missing "${width} - ${length}")
    if(missing GREATER 0)
        string(REPEAT " " ${missing} spaces)
        set(text "${spaces}${text}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Prints a table row: <label>, then both processes' figures, their ratio and
# the target, in the columns of the report.
function(print_row label first second ratio target)
    string(APPEND label "                                ")
    string(SUBSTRING "${label}" 0 32 label)
    right_aligned(first "${first}" 20)
    right_aligned(second "${second}" 15)
    right_aligned(ratio "${ratio}" 8)
    right_aligned(target "${target}" 8)
    string(REGEX REPLACE " +$" "" row "${label}${first}${second}${ratio}${target}")
    message("${row}")
endfunction()

# Prints the median times of pair <prefix>, timed by time_pair, and their ratio.
function(print_times prefix target)
    if(NOT HYPERFINE)
        message("median time: hyperfine not found, not timed")
        return()
    endif()
    ratio(time_ratio ${${prefix}_first} ${${prefix}_second})
    math(EXPR first_us "${${prefix}_first} / 1000")
    math(EXPR second_us "${${prefix}_second} / 1000")
    grouped(first_us ${first_us})
    grouped(second_us ${second_us})
    print_row("median time (hyperfine)" "${first_us} us" "${second_us} us" ${time_ratio} "${target}")
endfunction()

# Prints the instructions of pair <prefix>, counted by count_instructions, and their ratio.
function(print_instructions prefix)
    if(NOT VALGRIND)
        message("instructions: valgrind not found, not counted")
        return()
    endif()
    ratio(instruction_ratio ${${prefix}_first_instructions} ${${prefix}_second_instructions})
    grouped(first ${${prefix}_first_instructions})
    grouped(second ${${prefix}_second_instructions})
    print_row("instructions (callgrind)" "${first}" "${second}" ${instruction_ratio} "")
endfunction()

if(HYPERFINE)
    time_pair(whole_run ${PROGRAM_RUNS} "${PROGRAM}" "${EIGHT_WRITES}")
    time_pair(lines ${LINE_RUNS} "${DISPLAY_LINES}" "${WRITE_LINES}")
endif()
if(VALGRIND)
    count_instructions(whole_run_first_instructions "${PROGRAM}")
    count_instructions(whole_run_second_instructions "${EIGHT_WRITES}")
    count_instructions(lines_first_instructions "${DISPLAY_LINES}")
    count_instructions(lines_second_instructions "${WRITE_LINES}")
endif()

message("")
print_row("whole process" "single_linked_list" "eight_writes" "ratio" "target")
print_times(whole_run "<= 1.2")
print_instructions(whole_run)
message("")
print_row("lines to /dev/null, each flushed" "display_lines" "write_lines" "ratio" "target")
print_times(lines "<= 1.3")
if(HYPERFINE)
    math(EXPR first_per_second "${LINES} * 1000000000 / ${lines_first}")
    math(EXPR second_per_second "${LINES} * 1000000000 / ${lines_second}")
    grouped(first_per_second ${first_per_second})
    grouped(second_per_second ${second_per_second})
    print_row("lines per second" "${first_per_second}" "${second_per_second}" "" "")
endif()
print_instructions(lines)
if(VALGRIND)
    message("
Instructions are counted in user space, with an empty environment: the same
in every run of this build. The kernel's work (start-up, page faults, the
write calls) is in the times only, and the targets are for the times.")
endif()
