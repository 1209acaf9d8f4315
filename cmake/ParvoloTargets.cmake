# parvolo_library(<target> [LIBS <libs...>])
#   A library (static, or shared with PARVOLO_SHARED_LIBS) of every .cpp file in the calling folder and its sub-folders.
function(parvolo_library target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${target} ${PARVOLO_LIBRARY_TYPE} ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  else()
    # Headers only, so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_LIBS})
  endif()
endfunction()

# parvolo_test_code(<target>)
#   Test code is built without optimisation, which halves its compile time; the code under
#   test keeps the build's flags.
function(parvolo_test_code target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# parvolo_tests(<folder> LIBS <libs...>)
#   One test program per <name>_test.cpp in <folder>. Files named *_net_test.cpp get the
#   label "net" (loopback servers), *_e2e_test.cpp "e2e", *_gui_test.cpp "gui" (a display of
#   their own, tests/support/gui_session.h, with GTK's leaks at exit suppressed), all others
#   "unit"; all but the "gui" ones run with PARVOLO_HEADLESS=1.
#   RESOURCE_LOCK <name> keeps the folder's tests from running at the same time as each other.
#   Test programs named in PARVOLO_MARKER_FILE_TESTS (outside tests/ui) open the main window,
#   which writes its marker file beside the program: they take turns with the ui tests.
function(parvolo_tests folder)
  cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp)
  string(REPLACE "/" "_" prefix "${folder}")
  foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME_WE)
    set(label unit)
    # Windows stay headless even where the test runs on a desktop.
    set(environment "PARVOLO_HEADLESS=1")
    if(name MATCHES "_net_test$")
      set(label net)
    elseif(name MATCHES "_e2e_test$")
      set(label e2e)
    elseif(name MATCHES "_gui_test$")
      set(label gui)
      set(environment "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan_gui.supp:print_suppressions=0")
    endif()
    set(target ${prefix}_${name})
    add_executable(${target} ${source})
    # A test program is one file: batching would only rename its object.
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
    parvolo_test_code(${target})
    target_link_libraries(${target} PRIVATE parvolo_test_support ${ARG_LIBS})
    if(label STREQUAL "gui")
      target_link_libraries(${target} PRIVATE parvolo_test_gui_support)
    endif()
    set(lock)
    if(ARG_RESOURCE_LOCK)
      set(lock RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    elseif(target IN_LIST PARVOLO_MARKER_FILE_TESTS)
      set(lock RESOURCE_LOCK program_folder_marker)
    endif()
    parvolo_add_gtest(${target} ${label} "${environment}" ${lock})
  endforeach()
endfunction()

# parvolo_add_gtest(<target> <label> <environment> [<test properties>...])
#   Registers a GoogleTest program with CTest. A program runs as one test, its cases in turn
#   in one process (and one PARVOLO_ROOT): starting a sanitized process costs more than most
#   cases. The window tests (label "gui"), the end-to-end tests (label "e2e": real programs
#   whose logs and records the cases read from the root) and the programs named in
#   PARVOLO_TESTS_CASE_BY_CASE run each case in a process of its own, a test each.
function(parvolo_add_gtest target label environment)
  if(label MATCHES "^(gui|e2e)$" OR target IN_LIST PARVOLO_TESTS_CASE_BY_CASE)
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${label} ENVIRONMENT "${environment}" ${ARGN})
  else()
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES LABELS ${label} ENVIRONMENT "${environment}"
      TIMEOUT 900 ${ARGN})
  endif()
endfunction()

# parvolo_version_resource(<target> [VERSION a.b.c.d] [PRODUCT_NAME <text>] [DESCRIPTION <text>])
#   Compiles the program's version resource into <target> (section ".parvolo.version", read by
#   GetFileVersion) and defines PARVOLO_FILE_VERSION for its sources. VERSION defaults to the
#   project version with its missing parts 0 (1.0.0 -> 1.0.0.0); the strings are in the
#   Chinese (PRC) Unicode block 080404b0.
function(parvolo_version_resource target)
  cmake_parse_arguments(ARG "" "VERSION;PRODUCT_NAME;DESCRIPTION" "" ${ARGN})
  if(NOT ARG_VERSION)
    set(ARG_VERSION ${PROJECT_VERSION})
  endif()
  string(REPLACE "." ";" parts "${ARG_VERSION}")
  list(LENGTH parts count)
  while(count LESS 4)
    list(APPEND parts 0)
    math(EXPR count "${count} + 1")
  endwhile()
  list(JOIN parts "." VR_VERSION)
  set(VR_TARGET ${target})
  foreach(field PRODUCT_NAME DESCRIPTION)
    set(text "${ARG_${field}}")
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "\n" " " text "${text}")
    set(VR_${field} "${text}")
  endforeach()
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_resource.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version_resource.cpp.in ${generated} @ONLY)
  target_sources(${target} PRIVATE ${generated})
  target_compile_definitions(${target} PRIVATE PARVOLO_FILE_VERSION="${VR_VERSION}")
endfunction()
