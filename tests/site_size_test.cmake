# Fails when the site's files weigh LIMIT bytes or more together, listing
# each file's size.
#
#   cmake -DSITE=<site folder> -DLIMIT=<bytes> -P site_size_test.cmake

cmake_minimum_required(VERSION 3.25)

get_filename_component(SITE "${SITE}" ABSOLUTE)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SITE}" "${SITE}/*")
if(NOT files)
    message(FATAL_ERROR "no files in ${SITE}")
endif()
list(SORT files)
set(total 0)
foreach(file IN LISTS files)
    file(SIZE "${SITE}/${file}" size)
    math(EXPR total "${total} + ${size}")
    message("${size}\t${file}")
endforeach()
message("${total}\tin all (the limit: under ${LIMIT})")
if(total GREATER_EQUAL LIMIT)
    message(FATAL_ERROR "the site weighs ${total} bytes, ${LIMIT} or more")
endif()
