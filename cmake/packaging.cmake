# The release packages: a .tar.gz and a .deb on Linux, a .zip for Windows.
# The top file includes CPack last, once every install rule is known.
set(CPACK_PACKAGE_VENDOR "the single_linked_list authors")
set(CPACK_PACKAGE_CONTACT "the single_linked_list authors <single-linked-list@example.org>")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(package_platform win64)
else()
    set(CPACK_GENERATOR TGZ)
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        list(APPEND CPACK_GENERATOR DEB)
    endif()
    set(package_platform "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
endif()
set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-${package_platform}")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")

# The .deb, named as Debian names packages (lower case letters, digits and
# - + .): single-linked-list_1.0.0-1_amd64.deb. Its release number counts
# the packagings of one version; cmake/debian/changelog says what each was.
set(CPACK_DEBIAN_PACKAGE_NAME single-linked-list)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "singly linked list of integers: library, demonstration, playground")
set(CPACK_PACKAGE_DESCRIPTION [[
A tiny C++17 library of a singly linked list of integers (a Node type and
five free operations over handles that the caller keeps), with its header,
CMake package and pkg-config file, and two programs built on it:
single_linked_list, a fixed demonstration of the operations, and
list_playground, where learners run them on a list of their own and see
the list and its handles after every step.]])
if("DEB" IN_LIST CPACK_GENERATOR)
    file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/debian/changelog" latest_entry LIMIT_COUNT 1)
    set(deb_version "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
    if(NOT latest_entry MATCHES "^${CPACK_DEBIAN_PACKAGE_NAME} \\(${deb_version}\\) ")
        message(FATAL_ERROR "cmake/debian/changelog has no entry for ${deb_version} on top: add one")
    endif()
endif()

# What differs between the packages is set per generator by this file, which
# cpack reads for each one: the .deb installs under /usr, stripped, with the
# files that Debian wants. These tell its scripts what is where.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/packaging-generator.cmake")
set(CPACK_LINKED_LIST_DOCDIR "${CMAKE_INSTALL_DOCDIR}")
set(CPACK_LINKED_LIST_MANDIR "${CMAKE_INSTALL_MANDIR}")
set(CPACK_LINKED_LIST_STRIP "${CMAKE_STRIP}")
