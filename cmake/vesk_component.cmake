# vesk_component(<target> [FILES <glob>...] [DEPS <target>...] [SYSTEM <lib>...])
# One static library per component, built as a unity build. FILES are globs relative to the calling
# folder (default: every .cpp of the folder and its sub-folders); a sub-folder with a CMakeLists.txt of its
# own is another library and never joins. DEPS are other components; SYSTEM are outside libraries. Include
# paths start at the repository root: "vesk/core/log_manager.h".
function(vesk_component target)
  cmake_parse_arguments(ARG "" "" "FILES;DEPS;SYSTEM" ${ARGN})
  if(NOT ARG_FILES)
    set(ARG_FILES "*.cpp" "*/*.cpp")
  endif()
  set(globs "")
  foreach(g IN LISTS ARG_FILES)
    list(APPEND globs "${CMAKE_CURRENT_SOURCE_DIR}/${g}")
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  # A sub-folder with its own CMakeLists.txt is a library of its own: its files never join this one.
  file(GLOB own_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(own IN LISTS own_lists)
    get_filename_component(own_dir ${own} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${own_dir}/")
  endforeach()
  if(sources)
    add_library(${target} STATIC ${sources})
    set(scope PUBLIC)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    vesk_warnings(${target})
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} ${scope} ${ARG_DEPS} ${ARG_SYSTEM} Threads::Threads)
endfunction()

# vesk_test(<name> DEPS <target>... [LABELS gl])
# One GoogleTest program per test folder, from every *_test.cpp in it; each test is a CTest test.
function(vesk_test name)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS;SYSTEM" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*/*_test.cpp)
  # A sub-folder with its own CMakeLists.txt is a test program of its own.
  file(GLOB own_lists ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(own IN LISTS own_lists)
    get_filename_component(own_dir ${own} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${own_dir}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  find_package(GTest REQUIRED)
  set(target test_${name})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} ${ARG_SYSTEM} vesk_test_support GTest::gtest GTest::gmock)
  vesk_warnings(${target})
  include(GoogleTest)
  # The discovery script takes one label per test program: the program's name, prefixed with "gl_" for
  # programs that need an X display and OpenGL (so "-L gl" selects all of those).
  set(label ${name})
  if("gl" IN_LIST ARG_LABELS AND NOT name STREQUAL "gl")
    set(label gl_${name})
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${label}
    ENVIRONMENT "VESK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
