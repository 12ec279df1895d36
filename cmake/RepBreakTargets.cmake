# Helpers shared by every folder's CMakeLists.txt.

include(${CMAKE_CURRENT_LIST_DIR}/ToolkitGuard.cmake)

# A domain library: toolkit-free by rule. Its files, and the project headers they include at any depth,
# may include no toolkit header (cmake/ToolkitGuard.cmake), and it may link no toolkit; a violation stops
# the configure step, and the toolkit_guard test checks the same files again at test time.
function(repbreak_add_domain_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(files "")
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(source ${source} ABSOLUTE)
    list(APPEND files ${source})
    get_filename_component(header ${source} NAME_WLE)
    get_filename_component(dir ${source} DIRECTORY)
    list(APPEND files ${dir}/${header}.h)
  endforeach()
  set(violations "")
  repbreak_toolkit_violations(violations ${PROJECT_SOURCE_DIR} ${name} ${files})
  if(violations)
    list(JOIN violations "\n" text)
    message(FATAL_ERROR "${text}")
  endif()
  list(JOIN files "|" joined)
  set_property(GLOBAL APPEND PROPERTY REPBREAK_DOMAIN_FILES "${name}|${joined}")
  foreach(lib IN LISTS ARG_LIBS)
    if(lib MATCHES "^(Qt|PkgConfig::(XCB|SYSTEMD|DBUS))")
      message(FATAL_ERROR "${name}: a domain library may not link ${lib}")
    endif()
  endforeach()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# Called once every folder is read: the toolkit_guard test, over every domain library's files.
function(repbreak_add_toolkit_guard_test)
  get_property(entries GLOBAL PROPERTY REPBREAK_DOMAIN_FILES)
  list(JOIN entries "\n" text)
  file(WRITE ${PROJECT_BINARY_DIR}/domain-files.txt "${text}\n")
  add_test(NAME toolkit_guard COMMAND ${CMAKE_COMMAND} -DGUARD_LIST=${PROJECT_BINARY_DIR}/domain-files.txt
                                      -DGUARD_ROOT=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/ToolkitGuard.cmake)
  set_tests_properties(toolkit_guard PROPERTIES LABELS checks)
endfunction()

# Runs a test command in a PID namespace of its own (tests/support/own-pid-namespace.sh): for tests that
# start or count processes named claude, so that other such processes on the machine change nothing.
set(REPBREAK_OWN_PID_NAMESPACE ${PROJECT_SOURCE_DIR}/tests/support/own-pid-namespace.sh)

# A GoogleTest executable whose tests ctest lists one by one. OWN_MAIN: the sources bring main() (for a
# QApplication, say); otherwise gtest's is linked. OWN_PID_NAMESPACE: each case runs in a PID namespace
# of its own. ENVIRONMENT: variables set for the listing and every case.
function(repbreak_add_gtest name)
  cmake_parse_arguments(ARG "OWN_MAIN;OWN_PID_NAMESPACE" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  # gtest_discover_tests runs the listing and every case through the target's emulator, which keeps a
  # list whole where its PROPERTIES would split one (ENVIRONMENT with two variables).
  set(launcher "")
  if(ARG_OWN_PID_NAMESPACE)
    list(APPEND launcher ${REPBREAK_OWN_PID_NAMESPACE})
  endif()
  if(ARG_ENVIRONMENT)
    list(APPEND launcher ${CMAKE_COMMAND} -E env ${ARG_ENVIRONMENT})
  endif()
  if(launcher)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT})
endfunction()
