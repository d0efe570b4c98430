# Run by cpack on the .deb's staging tree before it packs it: the install
# tree, made what Debian wants of a package's files.
set(usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(debian "${CMAKE_CURRENT_LIST_DIR}/debian")
set(doc "${usr}/share/doc/${CPACK_DEBIAN_PACKAGE_NAME}")
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

function(compress file)
    execute_process(COMMAND gzip -9n "${file}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Stripped as Debian strips: no symbols, no compiler version notes; the
# library keeps the symbols that it is linked by.
file(GLOB programs "${usr}/bin/*")
foreach(program IN LISTS programs)
    execute_process(COMMAND "${CPACK_LINKED_LIST_STRIP}" --remove-section=.comment --remove-section=.note
        "${program}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(GLOB_RECURSE libraries "${usr}/lib/*.a")
foreach(library IN LISTS libraries)
    execute_process(COMMAND "${CPACK_LINKED_LIST_STRIP}" --strip-debug --remove-section=.comment
        --remove-section=.note --enable-deterministic-archives "${library}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# The documentation under the package's name, with its copyright file (which
# holds the licence, so LICENSE goes), its changelog, the list's source that
# the trace lines name, and the lessons for list_playground --step.
file(MAKE_DIRECTORY "${doc}")
foreach(file IN ITEMS README.md copyright linked_list.cpp linked_list.hpp lessons)
    if(NOT EXISTS "${usr}/${CPACK_LINKED_LIST_DOCDIR}/${file}")
        message(FATAL_ERROR "the install tree has no ${CPACK_LINKED_LIST_DOCDIR}/${file}")
    endif()
    file(RENAME "${usr}/${CPACK_LINKED_LIST_DOCDIR}/${file}" "${doc}/${file}")
endforeach()
file(REMOVE_RECURSE "${usr}/${CPACK_LINKED_LIST_DOCDIR}")

file(COPY_FILE "${debian}/changelog" "${doc}/changelog.Debian")
compress("${doc}/changelog.Debian")

# Debian's manual pages are compressed.
file(GLOB pages "${usr}/${CPACK_LINKED_LIST_MANDIR}/man*/*")
foreach(page IN LISTS pages)
    compress("${page}")
endforeach()

# What lintian should not report, each with the reason.
file(MAKE_DIRECTORY "${usr}/share/lintian/overrides")
file(COPY_FILE "${debian}/lintian-overrides" "${usr}/share/lintian/overrides/${CPACK_DEBIAN_PACKAGE_NAME}")

file(GLOB_RECURSE written "${doc}/*" "${usr}/share/lintian/*")
file(CHMOD ${written} PERMISSIONS ${readable})
