# Helpers shared by every folder's CMakeLists.txt.
#
# orvia_library(<target> [DEPS <libs...>] [TEST_DEPS <libs...>])
#   Builds every *.cpp of the calling folder into one static library and, when the folder has a
#   tests/ sub-folder, every tests/*.cpp into one GoogleTest binary <target>_tests run by CTest.
#   `app/` and `platform/` are on the include path of every library.

# The headers nearly every file includes, directly or through the platform layer's headers: parsing
# Qt's headers is most of the time a small file takes to compile, so they are parsed once per build
# tree into a precompiled header that every library's files start from, and once more with GoogleTest
# for the test binaries (ORVIA_PCH). One header each, not one per target: each is about 180 MB.
set(ORVIA_PCH_HEADERS
    <algorithm> <array> <atomic> <cmath> <cstdint> <cstring> <functional> <map> <memory> <mutex>
    <optional> <string> <utility> <vector>
    <QByteArray> <QColor> <QCoreApplication> <QDir> <QFile> <QFileInfo> <QHash> <QImage> <QList>
    <QObject> <QPainter> <QPainterPath> <QPointF> <QPointer> <QRectF> <QSizeF> <QString> <QStringList>
    <QTransform> <QUrl> <QVariant> <QVariantMap> <QApplication> <QWidget>)
set(ORVIA_TEST_PCH_HEADERS ${ORVIA_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h> <QTemporaryDir>)

# orvia_precompile_headers(<target> LIBRARY|TEST): <target>'s files start from the shared precompiled
# header of its kind. A target of a few files skips it (waiting for the header costs more than it
# saves). GCC only: a GCC precompiled header that the compiler cache hands to a build in another folder
# is still valid, whereas clang's checks the folder it was made in (the fuzz build goes without).
function(orvia_precompile_headers target kind)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(NOT ORVIA_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR count LESS 4)
    return()
  endif()
  if(kind STREQUAL "TEST")
    set(pch orvia_test_pch)
    set(headers ${ORVIA_TEST_PCH_HEADERS})
    set(libraries Qt6::Widgets GTest::gtest GTest::gmock)
  else()
    set(pch orvia_pch)
    set(headers ${ORVIA_PCH_HEADERS})
    set(libraries Qt6::Widgets)
  endif()
  if(NOT TARGET ${pch})
    file(WRITE ${CMAKE_BINARY_DIR}/${pch}.cpp "// The precompiled header's own target.\n")
    add_library(${pch} STATIC ${CMAKE_BINARY_DIR}/${pch}.cpp)
    set_target_properties(${pch} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${pch} PRIVATE ${libraries})
    target_precompile_headers(${pch} PRIVATE ${headers})
    # The test files' own options (a header compiled at another optimisation level is not used).
    if(kind STREQUAL "TEST")
      target_compile_options(${pch} PRIVATE ${ORVIA_TEST_COMPILE_OPTIONS})
    endif()
    target_compile_options(${pch} PRIVATE -pthread)
  endif()
  target_precompile_headers(${target} REUSE_FROM ${pch})
  # The header is used only where the macros it saw are the same: several libraries' compile flags
  # bring -pthread (its _REENTRANT), so every user of the header compiles with it.
  target_compile_options(${target} PRIVATE -pthread)
endfunction()

# orvia_file_definitions(<target> <NAME>=<value>...)
#   Defines each macro whose value holds a path of the checkout (or the commit) only for those files of
#   <target> that mention it. A compile line with the checkout's path is not found in the compiler cache
#   from another checkout (a fresh clone in CI, another worktree); the target's other files keep their
#   cache entries.
#   The files are read when CMake configures: a file that starts to use the macro needs a new configure
#   (`cmake build`; a new file brings one by itself).
function(orvia_file_definitions target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(definition ${ARGN})
    string(REGEX REPLACE "=.*" "" macro "${definition}")
    set(users)
    foreach(source ${sources})
      if(NOT IS_ABSOLUTE ${source})
        set(source ${dir}/${source})
      endif()
      file(STRINGS ${source} uses REGEX "${macro}" LIMIT_COUNT 1)
      if(uses)
        list(APPEND users ${source})
      endif()
    endforeach()
    # A header that uses it may be included anywhere.
    set(headers ${users})
    list(FILTER headers EXCLUDE REGEX "\\.(cpp|cc|cxx)$")
    if(headers)
      target_compile_definitions(${target} PRIVATE "${definition}")
    elseif(users)
      set_property(SOURCE ${users} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS "${definition}")
    endif()
  endforeach()
endfunction()

function(orvia_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${ORVIA_ROOT}/app ${ORVIA_ROOT}/platform)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY ORVIA_LIBRARIES ${target})
  orvia_precompile_headers(${target} LIBRARY)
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
#   home, so that no test reads or writes the user's own settings or data. The target `orvia_tests`
#   builds every test binary (a folder whose tests run other programs adds them to the global property
#   ORVIA_TEST_TARGETS, or makes them dependencies of its test binary).
function(orvia_test_binary name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} orvia_testmain GTest::gtest GTest::gmock)
  # Options of the test files alone (the sanitizer tree compiles them without optimising).
  target_compile_options(${name} PRIVATE ${ORVIA_TEST_COMPILE_OPTIONS})
  orvia_precompile_headers(${name} TEST)
  set_property(GLOBAL APPEND PROPERTY ORVIA_TEST_TARGETS ${name})
  orvia_file_definitions(${name} ORVIA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
