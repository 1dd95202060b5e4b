find_package(GTest REQUIRED)
include(GoogleTest)

# ketrano_add_test(NAME SOURCES src... [LIBS lib...] [ENVIRONMENT VAR=VALUE])
# One test program: links the core, the test support and GoogleTest and registers every case
# with CTest.
# ENVIRONMENT takes a single variable: gtest_discover_tests splits a list into properties.
function(ketrano_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  ketrano_strict(${name})
  target_link_libraries(${name} PRIVATE ketrano_core ketrano_test_support ${ARG_LIBS} GTest::gtest
                        GTest::gtest_main)
  if(ARG_ENVIRONMENT)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
      PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
  endif()
endfunction()
