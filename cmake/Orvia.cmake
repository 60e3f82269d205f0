# Helpers shared by every folder's CMakeLists.txt.
#
# orvia_library(<target> [DEPS <libs...>] [TEST_DEPS <libs...>])
#   Builds every *.cpp of the calling folder into one static library and, when the folder has a
#   tests/ sub-folder, every tests/*.cpp into one GoogleTest binary <target>_tests run by CTest.
#   `app/` and `platform/` are on the include path of every library.

function(orvia_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${ORVIA_ROOT}/app ${ORVIA_ROOT}/platform)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY ORVIA_LIBRARIES ${target})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
    if(test_sources)
      orvia_test_binary(${target}_tests SOURCES ${test_sources} DEPS ${target} ${ARG_TEST_DEPS})
    endif()
  endif()
endfunction()

# orvia_test_binary(<name> SOURCES <files...> DEPS <libs...>)
#   A GoogleTest binary; its main() (tools/testing) runs it on Qt's offscreen platform with a private
#   home, so that no test reads or writes the user's own settings or data.
function(orvia_test_binary name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} orvia_testmain GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE ORVIA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
