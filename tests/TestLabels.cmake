# Run by ctest after the test programs have listed their tests: labels
# every test of each program with the kind of its file, and with `slow`
# in place of `unit` when it is one of SLOW_TESTS; the slow tests of
# SLOW_SAMPLED_TESTS also get `sampled` (the sanitized suite runs them);
# the tests of DEFAULT_RUN_TESTS require the shared default run; the view
# tests get their environment (software GL, the sanitizers' settings). The
# variables come from TestLabelsSettings.cmake, written by tests/CMakeLists.txt.
foreach(entry IN LISTS TEST_PROGRAM_KINDS)
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 program)
  list(GET entry 1 kind)
  foreach(name IN LISTS ${program}_TESTS)
    # A parameterised test's name ends in "  # GetParam() = ...".
    string(REGEX REPLACE " +#.*" "" plain "${name}")
    set(labels ${kind})
    list(FIND SLOW_TESTS "${plain}" slow)
    if(NOT slow EQUAL -1)
      if(kind STREQUAL "unit")
        set(labels slow)
      else()
        list(APPEND labels slow)
      endif()
      list(FIND SLOW_SAMPLED_TESTS "${plain}" sampled)
      if(NOT sampled EQUAL -1)
        list(APPEND labels sampled)
      endif()
    endif()
    set_tests_properties("${name}" PROPERTIES LABELS "${labels}")
    list(FIND WINDOW_PROGRAM_TESTS "${program}" window)
    if(kind STREQUAL "gui")
      set_tests_properties("${name}" PROPERTIES ENVIRONMENT "LIBGL_ALWAYS_SOFTWARE=1"
        ENVIRONMENT_MODIFICATION "${GUI_ENVIRONMENT_MODIFICATION}")
    elseif(NOT window EQUAL -1 AND GUI_ENVIRONMENT_MODIFICATION)
      set_tests_properties("${name}" PROPERTIES ENVIRONMENT_MODIFICATION "${GUI_ENVIRONMENT_MODIFICATION}")
    endif()
    list(FIND DEFAULT_RUN_TESTS "${plain}" shared)
    if(NOT shared EQUAL -1)
      set_tests_properties("${name}" PROPERTIES FIXTURES_REQUIRED default_crypt_run)
    endif()
  endforeach()
endforeach()
