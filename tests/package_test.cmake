# Unpacks a release archive into an empty folder, checks that it holds the
# programs (and with MAN_PAGES their manual pages), the library with its
# header, CMake package and pkg-config file, the README and the LICENSE, and
# runs the program from there (through the emulator, if any). With the
# programs' linker maps (a static Linux build), it also holds the copyright
# file, which names every library linked into each program.
#
#   cmake -DARCHIVE=<.tar.gz|.zip> -DWORK_DIR=<scratch> -DEXECUTABLE_SUFFIX=<.exe or empty>
#         [-DEMULATOR=<runner>] -DLINE_ENDING=LF|CRLF -DMAN_PAGES=0|1
#         [-DDEMONSTRATION_MAP=<map> -DPLAYGROUND_MAP=<map> -DBUILD_DIR=<build tree>]
#         -P package_test.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT EXISTS "${ARCHIVE}")
    message(FATAL_ERROR "no package at ${ARCHIVE}: make it first (cpack, or the workflow's package step)")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(ARCHIVE_EXTRACT INPUT "${ARCHIVE}" DESTINATION "${WORK_DIR}")

get_filename_component(archive_name "${ARCHIVE}" NAME)
string(REGEX REPLACE "\\.(tar\\.gz|zip)$" "" top "${archive_name}")
set(root "${WORK_DIR}/${top}")

set(expected_files
    "bin/single_linked_list${EXECUTABLE_SUFFIX}"
    "bin/list_playground${EXECUTABLE_SUFFIX}"
    include/linked_list.hpp
    lib/cmake/linked_list/linked_list-config.cmake
    lib/cmake/linked_list/linked_list-config-version.cmake
    lib/cmake/linked_list/linked_list-targets.cmake
    lib/pkgconfig/linked_list.pc
    share/doc/single_linked_list/README.md
    share/doc/single_linked_list/LICENSE
    share/doc/single_linked_list/linked_list.cpp
    share/doc/single_linked_list/linked_list.hpp
    share/doc/single_linked_list/lessons/deleting-the-tail.txt)
if(MAN_PAGES)
    list(APPEND expected_files share/man/man1/single_linked_list.1 share/man/man1/list_playground.1)
endif()
if(PLAYGROUND_MAP)
    list(APPEND expected_files share/doc/single_linked_list/copyright)
endif()
set(missing "")
foreach(file IN LISTS expected_files)
    if(NOT EXISTS "${root}/${file}")
        list(APPEND missing "${file}")
    endif()
endforeach()
file(GLOB library "${root}/lib/*linked_list*")
if(NOT library)
    list(APPEND missing "lib/<the linked_list library>")
endif()
if(missing)
    message(FATAL_ERROR "${archive_name} lacks: ${missing}")
endif()

if(PLAYGROUND_MAP)
    include("${CMAKE_CURRENT_LIST_DIR}/copyright_check.cmake")
    set(copyright "${root}/share/doc/single_linked_list/copyright")
    check_copyright_names_linked_code("${copyright}" single_linked_list "${DEMONSTRATION_MAP}" "${BUILD_DIR}")
    check_copyright_names_linked_code("${copyright}" list_playground "${PLAYGROUND_MAP}" "${BUILD_DIR}")
endif()

set(PROGRAM "${root}/bin/single_linked_list${EXECUTABLE_SUFFIX}")
set(CASE plain)
include("${CMAKE_CURRENT_LIST_DIR}/program_test.cmake")
