# The copyright file of the Linux packages, in Debian's machine-readable
# format: our licence, and for a program linked statically every library
# that went into it, with its own. Installed beside LICENSE, so that the
# .tar.gz holds it; the .deb makes it its copyright file.
#
# A paragraph of cmake/copyright.in marked [static] holds only when the
# programs are linked statically, one marked [libedit] only when libedit is
# linked into the playground too.
set(copyright_features "")
if(LINKED_LIST_BUILD_PROGRAMS AND LINKED_LIST_STATIC_PROGRAM)
    list(APPEND copyright_features static)
    if(TARGET linked_list::libedit)
        list(APPEND copyright_features libedit)
    endif()
endif()
# Without libedit the playground holds what the demonstration does.
set(playground_alone "")
if("static" IN_LIST copyright_features AND NOT "libedit" IN_LIST copyright_features)
    set(playground_alone " */list_playground")
endif()

# Our notice and licence, from LICENSE, as the format wants them: the
# holders alone, and the text indented with "." for a blank line.
file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" copyright REGEX "^Copyright " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright (\\(c\\) )?" "" copyright "${copyright}")
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" licence)
string(REGEX REPLACE "^.*\n(Permission )" "\\1" licence "${licence}")
string(STRIP "${licence}" licence)
string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence " ${licence}")

file(READ "${CMAKE_CURRENT_LIST_DIR}/copyright.in" text)
string(CONFIGURE "${text}" text @ONLY)
foreach(feature IN ITEMS static libedit)
    if(feature IN_LIST copyright_features)
        string(REPLACE "\n[${feature}]\n" "\n" text "${text}")
    else()
        # The marker and the paragraph's lines, up to the blank line or the end.
        string(REGEX REPLACE "\n\\[${feature}\\]\n[^\n]+(\n[^\n]+)*\n?" "" text "${text}")
    endif()
endforeach()
file(WRITE "${PROJECT_BINARY_DIR}/copyright.new" "${text}")
file(COPY_FILE "${PROJECT_BINARY_DIR}/copyright.new" "${PROJECT_BINARY_DIR}/copyright" ONLY_IF_DIFFERENT)
install(FILES "${PROJECT_BINARY_DIR}/copyright" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
