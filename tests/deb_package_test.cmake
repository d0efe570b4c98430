# Checks the .deb that cpack makes, one way.
#
#   cmake -DDEB=<glob of the .deb> -DCASE=lintian -DLINTIAN=<lintian> -P deb_package_test.cmake
#   cmake -DDEB=<glob of the .deb> -DCASE=install -DWORK_DIR=<scratch> -DDPKG=<dpkg>
#         [-DPKG_CONFIG=<pkg-config>] -DCASES=<tests/playground>
#         [-DDEMONSTRATION_MAP=<map> -DPLAYGROUND_MAP=<map> -DBUILD_DIR=<build tree>]
#         -P deb_package_test.cmake
#
# Cases:
#   lintian  lintian reports no error (an "E:" line); its whole report is
#            printed, overridden tags too, as `ctest -V` shows
#   install  unpacked with dpkg -x into an empty root, the package holds the
#            programs, their manual pages (compressed), the library with its
#            header, CMake package and pkg-config file, and Debian's files;
#            both programs run from there, and pkg-config (if given) finds
#            the header and the library in the unpacked tree; with the
#            programs' linker maps, the copyright file names every library
#            linked into each program

cmake_minimum_required(VERSION 3.25)

# Each run of a tool here takes a second or so; a hang ends well within the
# test's own limit.
set(tool_seconds 45)
# lintian takes a few seconds here, up to a minute on a busy machine.
set(lintian_seconds 240)

file(GLOB deb "${DEB}")
list(LENGTH deb count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one package ${DEB}, found ${count}: make it first (cpack, or the workflow's package step)")
endif()

if(CASE STREQUAL "lintian")
    # Exit status 1 is lintian's own failure; 2, which --show-overrides
    # gives whenever an override was used, is left to the E: lines.
    execute_process(COMMAND "${LINTIAN}" --pedantic --display-info --show-overrides "${deb}"
        OUTPUT_VARIABLE report ERROR_VARIABLE complaints RESULT_VARIABLE status TIMEOUT ${lintian_seconds})
    string(REGEX MATCHALL "(^|\n)E: [^\n]*" errors "${report}")
    if(errors OR NOT (status EQUAL 0 OR status EQUAL 2))
        message(FATAL_ERROR "lintian (status ${status}) on ${deb}:\n${report}${complaints}")
    endif()
    message(STATUS "lintian on ${deb}: no error\n${report}")
elseif(CASE STREQUAL "install")
    file(REMOVE_RECURSE "${WORK_DIR}")
    set(root "${WORK_DIR}/root")
    file(MAKE_DIRECTORY "${root}")
    execute_process(COMMAND "${DPKG}" -x "${deb}" "${root}" COMMAND_ERROR_IS_FATAL ANY TIMEOUT ${tool_seconds})

    set(missing "")
    foreach(file IN ITEMS
            usr/bin/single_linked_list
            usr/bin/list_playground
            usr/share/man/man1/single_linked_list.1.gz
            usr/share/man/man1/list_playground.1.gz
            usr/include/linked_list.hpp
            usr/lib/liblinked_list.a
            usr/lib/cmake/linked_list/linked_list-config.cmake
            usr/lib/pkgconfig/linked_list.pc
            usr/share/doc/single-linked-list/README.md
            usr/share/doc/single-linked-list/linked_list.cpp
            usr/share/doc/single-linked-list/linked_list.hpp
            usr/share/doc/single-linked-list/lessons/deleting-the-tail.txt
            usr/share/doc/single-linked-list/copyright
            usr/share/doc/single-linked-list/changelog.Debian.gz
            usr/share/lintian/overrides/single-linked-list)
        if(NOT EXISTS "${root}/${file}")
            list(APPEND missing "${file}")
        endif()
    endforeach()
    if(missing)
        message(FATAL_ERROR "${deb} lacks: ${missing}")
    endif()

    if(PLAYGROUND_MAP)
        include("${CMAKE_CURRENT_LIST_DIR}/copyright_check.cmake")
        set(copyright "${root}/usr/share/doc/single-linked-list/copyright")
        check_copyright_names_linked_code("${copyright}" single_linked_list "${DEMONSTRATION_MAP}" "${BUILD_DIR}")
        check_copyright_names_linked_code("${copyright}" list_playground "${PLAYGROUND_MAP}" "${BUILD_DIR}")
    endif()

    # Each program through its own test, in a scope of its own.
    function(run_installed script)
        include("${CMAKE_CURRENT_LIST_DIR}/${script}")
    endfunction()
    set(LINE_ENDING LF)
    set(PROGRAM "${root}/usr/bin/single_linked_list")
    set(CASE plain)
    run_installed(program_test.cmake)
    set(PROGRAM "${root}/usr/bin/list_playground")
    set(CASE script:handles)
    set(STATUS 0)
    run_installed(playground_test.cmake)

    # The pkg-config file finds the prefix from where it lies, here too.
    if(PKG_CONFIG)
        set(ENV{PKG_CONFIG_PATH} "${root}/usr/lib/pkgconfig")
        foreach(variable_and_file IN ITEMS includedir:linked_list.hpp libdir:liblinked_list.a)
            string(REPLACE ":" ";" variable_and_file "${variable_and_file}")
            list(GET variable_and_file 0 variable)
            list(GET variable_and_file 1 file)
            execute_process(COMMAND "${PKG_CONFIG}" --variable=${variable} linked_list
                OUTPUT_VARIABLE dir OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY TIMEOUT ${tool_seconds})
            if(NOT EXISTS "${dir}/${file}")
                message(FATAL_ERROR "pkg-config's ${variable} '${dir}' holds no ${file}")
            endif()
        endforeach()
    endif()
else()
    message(FATAL_ERROR "unknown CASE '${CASE}'")
endif()
