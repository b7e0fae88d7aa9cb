# Included by CTest after the unit tests are discovered: every test of a suite
# whose name ends in "Threads" gets the label "threads" beside "unit".
foreach(name IN LISTS zelt_unit_tests_TESTS)
  if(name MATCHES "^([^/]*/)?[A-Za-z0-9_]*Threads\\.")
    set_tests_properties("${name}" PROPERTIES LABELS "unit;threads")
  endif()
endforeach()
