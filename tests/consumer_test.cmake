# Builds tests/consumer against the list library one way and checks what its
# program prints: the library must come with its header and nothing else of
# ours (no programs, no tests, no GoogleTest). The route `programs` adds the
# whole project with LINKED_LIST_BUILD_PROGRAMS=ON: our programs come along
# and build, and still nothing of our tests. The route `pkg_config` builds
# main.cpp alone, with a plain compiler command line and the flags that
# pkg-config gives for the library installed into a prefix of its own.
#
#   cmake -DROUTE=find_package|project|list|programs|pkg_config -DSOURCE_DIR=<project>
#         -DBUILD_DIR=<our build> -DWORK_DIR=<scratch> -DGENERATOR=... -DCXX_COMPILER=...
#         -DCXX_FLAGS=... -DLINKER_FLAGS=... -DBUILD_TYPE=... [-DPKG_CONFIG=<pkg-config>]
#         [-DRUN_SECONDS=<limit of the consumer's run>] -P consumer_test.cmake
#
# Each step is bounded in time: a configure or build by build_seconds, the
# consumer's run and its output as bounded_run.cmake bounds them.

cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/bounded_run.cmake")
set(build_seconds 240)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output
        TIMEOUT ${build_seconds})
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "failed (${status}): ${ARGN}\n${output}")
    endif()
endfunction()

# Runs the consumer's program and compares what it prints with what it should.
function(check_output program)
    set(output_file "${WORK_DIR}/output.txt")
    bounded_command(command "${program}")
    execute_process(COMMAND ${command} OUTPUT_FILE "${output_file}" RESULT_VARIABLE status
        TIMEOUT ${run_timeout})
    read_bounded(actual "${output_file}")
    file(READ "${SOURCE_DIR}/tests/consumer/expected_output.txt" expected)
    if(NOT status EQUAL 0 OR NOT actual STREQUAL expected)
        message(FATAL_ERROR "the consumer printed (status ${status}):\n${actual}\nexpected:\n${expected}")
    endif()
endfunction()

# Installed, for the routes that find it so.
set(prefix "${WORK_DIR}/installed")
if(ROUTE STREQUAL "find_package" OR ROUTE STREQUAL "pkg_config")
    run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" --config "${BUILD_TYPE}")
endif()

if(ROUTE STREQUAL "pkg_config")
    file(GLOB_RECURSE pc_file "${prefix}/linked_list.pc")
    if(NOT pc_file)
        message(FATAL_ERROR "the install into ${prefix} holds no linked_list.pc")
    endif()
    get_filename_component(pc_dir "${pc_file}" DIRECTORY)
    set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
    execute_process(COMMAND "${PKG_CONFIG}" --cflags --libs linked_list
        OUTPUT_VARIABLE pc_flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY
        TIMEOUT ${build_seconds})
    separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
    separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
    separate_arguments(linker_flags UNIX_COMMAND "${LINKER_FLAGS}")
    set(program "${WORK_DIR}/consumer")
    run("${CXX_COMPILER}" ${cxx_flags} "${SOURCE_DIR}/tests/consumer/main.cpp" ${pc_flags}
        ${linker_flags} -o "${program}")
    check_output("${program}")
    return()
endif()

if(ROUTE STREQUAL "find_package")
    set(route_option "-DCMAKE_PREFIX_PATH=${prefix}")
elseif(ROUTE STREQUAL "project")
    set(route_option "-DLINKED_LIST_SOURCE_DIR=${SOURCE_DIR}")
elseif(ROUTE STREQUAL "list")
    set(route_option "-DLINKED_LIST_SOURCE_DIR=${SOURCE_DIR}/list")
elseif(ROUTE STREQUAL "programs")
    set(route_option "-DLINKED_LIST_SOURCE_DIR=${SOURCE_DIR}" -DLINKED_LIST_BUILD_PROGRAMS=ON)
else()
    message(FATAL_ERROR "unknown ROUTE '${ROUTE}'")
endif()

set(consumer_build "${WORK_DIR}/build")
run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}/tests/consumer" -B "${consumer_build}" -G "${GENERATOR}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
    "${route_option}")
run("${CMAKE_COMMAND}" --build "${consumer_build}")

# Everything the consumer's build knows of: nothing of ours but the library
# (and our programs, when asked for). The lines with a path (a folder's own
# targets, a custom command's output) may hold any name and are left out.
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${consumer_build}" --target help
    OUTPUT_VARIABLE targets TIMEOUT ${build_seconds})
string(REPLACE "\n" ";" targets "${targets}")
list(FILTER targets EXCLUDE REGEX "/")
if(ROUTE STREQUAL "programs")
    set(foreign_names "[A-Za-z0-9_]*(tests?|fuzz|gtest|gmock|bench)[A-Za-z0-9_]*")
else()
    set(foreign_names "[A-Za-z0-9_]*(single_linked_list|linked_list_[a-z_]+|gtest|gmock|benchmark)[A-Za-z0-9_]*")
endif()
string(REGEX MATCHALL "${foreign_names}" foreign "${targets}")
if(foreign)
    list(REMOVE_DUPLICATES foreign)
    message(FATAL_ERROR "the consumer's build has targets of ours beyond the library: ${foreign}")
endif()

# The same from the targets that the consumer's build defines or imports,
# which also names those that build nothing (interface libraries).
file(STRINGS "${consumer_build}/targets.txt" known)
list(REMOVE_ITEM known consumer run warnings)
if(ROUTE STREQUAL "programs")
    foreach(program IN ITEMS single_linked_list list_playground)
        if(NOT program IN_LIST known OR NOT EXISTS "${consumer_build}/linked_list/app/${program}")
            message(FATAL_ERROR "the consumer's build did not build ${program}; it knows of: ${known}")
        endif()
    endforeach()
    list(FILTER known INCLUDE REGEX "${foreign_names}")
    set(expected "")
elseif(ROUTE STREQUAL "find_package")
    set(expected linked_list::linked_list)
else()
    set(expected linked_list)
endif()
if(NOT known STREQUAL expected)
    message(FATAL_ERROR "the consumer's build has targets of ours beyond the library: ${known}")
endif()

check_output("${consumer_build}/consumer")
