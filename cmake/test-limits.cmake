# Time limits of the tests, so that a test that hangs, or a program of ours
# that loops, is ended instead of holding up the suite (docs/checks.md has the
# times measured). A program that a test script runs is ended, with all that
# it started, after linked_list_run_seconds (tests/bounded_run.cmake); a test
# gets linked_list_test_seconds unless it is given a limit of its own. Natively
# the slowest of those tests takes 2.5 s (a debug build); under an emulator a
# run may first have to start it: wine makes its prefix once, in 22 s here,
# and then a test takes 1.3 s at most.
if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(linked_list_run_seconds 120)
    set(linked_list_test_seconds 300)
else()
    set(linked_list_run_seconds 20)
    set(linked_list_test_seconds 60)
endif()

# Gives every test of the current folder that has no limit of its own the
# default one.
function(linked_list_limit_tests)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS tests)
        get_test_property(${test} TIMEOUT limit)
        if(NOT limit)
            set_tests_properties(${test} PROPERTIES TIMEOUT ${linked_list_test_seconds})
        endif()
    endforeach()
endfunction()
