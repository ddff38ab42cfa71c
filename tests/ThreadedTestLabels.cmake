# Read by CTest after the discovered tests have been added: labels the multi-threaded tests.
if(talvo_threaded_tests)
    set_tests_properties(${talvo_threaded_tests} PROPERTIES LABELS "unit;threaded")
endif()
