# Line editing and a history of typed lines for the playground at a terminal,
# from libedit (BSD licence; Debian's libedit-dev). Found, it is the target
# linked_list::libedit, which only app/terminal.cpp uses. Not found, switched
# off, or on Windows, whose console edits a typed line itself, the playground
# reads a typed line as it reads a script.
option(LINKED_LIST_LIBEDIT "Edit the lines typed at the playground with libedit, when it is found" ON)

# Says why the playground is built without line editing.
function(linked_list_without_libedit reason)
    message(STATUS "list_playground without line editing: ${reason}")
endfunction()

if(NOT LINKED_LIST_LIBEDIT)
    linked_list_without_libedit("LINKED_LIST_LIBEDIT is OFF")
    return()
endif()
if(WIN32 OR EMSCRIPTEN)
    # Neither a Windows console nor a page in a browser needs it.
    return()
endif()

find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
    pkg_check_modules(linked_list_edit QUIET libedit)
endif()
find_path(LINKED_LIST_LIBEDIT_INCLUDE_DIR histedit.h HINTS ${linked_list_edit_INCLUDE_DIRS})
if(NOT LINKED_LIST_LIBEDIT_INCLUDE_DIR)
    linked_list_without_libedit("histedit.h not found (Debian: apt-get install libedit-dev)")
    return()
endif()

if(LINKED_LIST_STATIC_PROGRAM AND NOT APPLE)
    # A static program takes libedit's archive and the archives that it needs
    # itself, which only its pkg-config file names: Debian's says -ltermcap
    # (ncurses' libtinfo) and -lbsd, whose own file adds -lmd. Asking for both
    # modules gives the whole list.
    if(NOT PkgConfig_FOUND)
        linked_list_without_libedit("a static program needs pkg-config to know what libedit's archive needs")
        return()
    endif()
    pkg_check_modules(linked_list_edit_static QUIET libedit libbsd)
    set(libraries "")
    foreach(name IN LISTS linked_list_edit_static_STATIC_LIBRARIES)
        find_library(LINKED_LIST_ARCHIVE_${name} NAMES lib${name}.a
            HINTS ${linked_list_edit_static_STATIC_LIBRARY_DIRS})
        if(NOT LINKED_LIST_ARCHIVE_${name})
            linked_list_without_libedit("lib${name}.a, which a static link of libedit needs, not found")
            return()
        endif()
        list(APPEND libraries "${LINKED_LIST_ARCHIVE_${name}}")
    endforeach()
    if(NOT libraries)
        linked_list_without_libedit("pkg-config knows no libedit or libbsd for a static link")
        return()
    endif()
else()
    find_library(LINKED_LIST_LIBEDIT_LIBRARY NAMES edit HINTS ${linked_list_edit_LIBRARY_DIRS})
    if(NOT LINKED_LIST_LIBEDIT_LIBRARY)
        linked_list_without_libedit("libedit not found (Debian: apt-get install libedit-dev)")
        return()
    endif()
    set(libraries "${LINKED_LIST_LIBEDIT_LIBRARY}")
endif()

add_library(linked_list_libedit INTERFACE)
add_library(linked_list::libedit ALIAS linked_list_libedit)
target_include_directories(linked_list_libedit SYSTEM INTERFACE "${LINKED_LIST_LIBEDIT_INCLUDE_DIR}")
target_link_libraries(linked_list_libedit INTERFACE ${libraries})
target_compile_definitions(linked_list_libedit INTERFACE LIST_PLAYGROUND_LIBEDIT)
list(JOIN libraries " " shown)
message(STATUS "list_playground edits typed lines with libedit: ${shown}")
