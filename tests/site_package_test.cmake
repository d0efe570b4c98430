# Unpacks the web page's package into an empty folder and checks that it holds
# the whole site, so that the browser test can open the page from there.
#
#   cmake -DPACKAGE=<site .zip> -DWORK_DIR=<folder> -DFILES=<name,name,...> -P site_package_test.cmake

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(ARCHIVE_EXTRACT INPUT "${PACKAGE}" DESTINATION "${WORK_DIR}")
string(REPLACE "," ";" files "${FILES}")
foreach(file IN LISTS files)
    if(NOT EXISTS "${WORK_DIR}/site/${file}")
        message(FATAL_ERROR "the site's package lacks ${file}")
    endif()
endforeach()
