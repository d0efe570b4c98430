# find_package(linked_list CONFIG) gives the target linked_list::linked_list.
include("${CMAKE_CURRENT_LIST_DIR}/linked_list-targets.cmake")
