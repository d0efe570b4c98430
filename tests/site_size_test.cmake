# Fails when the site's files weigh LIMIT bytes or more together, or
# COMPRESSED_LIMIT bytes or more once each is compressed with gzip -9 (as a
# server sends them), listing each file's sizes.
#
#   cmake -DSITE=<site folder> -DLIMIT=<bytes> -DCOMPRESSED_LIMIT=<bytes>
#         -DWORK_DIR=<scratch folder> -P site_size_test.cmake

cmake_minimum_required(VERSION 3.25)

find_program(GZIP gzip REQUIRED)
get_filename_component(SITE "${SITE}" ABSOLUTE)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SITE}" "${SITE}/*")
if(NOT files)
    message(FATAL_ERROR "no files in ${SITE}")
endif()
list(SORT files)
file(MAKE_DIRECTORY "${WORK_DIR}")
set(compressed_file "${WORK_DIR}/compressed.gz")
set(total 0)
set(compressed_total 0)
foreach(file IN LISTS files)
    file(SIZE "${SITE}/${file}" size)
    execute_process(COMMAND "${GZIP}" -9 -n -c "${SITE}/${file}"
        OUTPUT_FILE "${compressed_file}" COMMAND_ERROR_IS_FATAL ANY)
    file(SIZE "${compressed_file}" compressed)
    math(EXPR total "${total} + ${size}")
    math(EXPR compressed_total "${compressed_total} + ${compressed}")
    message("${size}\t${compressed}\t${file}")
endforeach()
message("${total}\t${compressed_total}\tin all (the limits: under ${LIMIT} and ${COMPRESSED_LIMIT})")
if(total GREATER_EQUAL LIMIT)
    message(FATAL_ERROR "the site weighs ${total} bytes, ${LIMIT} or more")
endif()
if(compressed_total GREATER_EQUAL COMPRESSED_LIMIT)
    message(FATAL_ERROR "the site weighs ${compressed_total} bytes compressed, ${COMPRESSED_LIMIT} or more")
endif()
