# Read by cpack for each package that it makes, CPACK_GENERATOR being the one
# at hand. The archives hold the install tree as it is; the .deb puts it
# under /usr and makes it a Debian package (debian-staging.cmake).
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/debian-staging.cmake")
endif()
