# The release archives: a .tar.gz on Linux, a .zip for Windows. The top file
# includes CPack last, once every install rule is known.
set(CPACK_PACKAGE_VENDOR "the single_linked_list authors")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(package_platform win64)
else()
    set(CPACK_GENERATOR TGZ)
    set(package_platform "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
endif()
set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-${package_platform}")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
