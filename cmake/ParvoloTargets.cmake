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
#   The test files <name>_test.cpp in <folder>. Files named *_net_test.cpp get the label "net"
#   (loopback servers), *_e2e_test.cpp "e2e", *_gui_test.cpp "gui" (a display of their own,
#   tests/support/gui_session.h, with GTK's leaks at exit suppressed), all others "unit"; all
#   but the "gui" ones run with PARVOLO_HEADLESS=1.
#   The files of one label compile together, in batches, into one program,
#   <prefix>_all_<label>_test: GoogleTest and the standard headers are then parsed once a batch
#   and linked once a folder. A "unit" or "net" file stays a CTest test of its own,
#   <prefix>_<name>, which runs that program's cases of the file's test suites in a process of
#   their own; <prefix>_all_<label>_test_unassigned runs any case no file claims (a suite made
#   by a macro the file scan does not see), so no case is left out.
#   A test named in PARVOLO_TESTS_OWN_PROGRAM (one whose settings would change the other files'
#   program) is a program <prefix>_<name> of its own, as is every file when
#   PARVOLO_MERGED_TESTS is off.
#   Sets <prefix>_<name>_program to the program that holds each file, for the settings its
#   code needs (definitions, libraries, dependencies; they then apply to the whole program).
#   RESOURCE_LOCK <name> keeps the folder's tests from running at the same time as each other.
#   Test programs named in PARVOLO_MARKER_FILE_TESTS (outside tests/ui) open the main window,
#   which writes its marker file beside the program: they take turns with the ui tests.
#   Sets PARVOLO_TEST_PROGRAMS_<prefix> to the folder's programs, for settings they all share.
function(parvolo_tests folder)
  cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp)
  string(REPLACE "/" "_" prefix "${folder}")
  set(programs)
  foreach(label unit net e2e gui)
    set(merged_${label})
  endforeach()
  foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME_WE)
    _parvolo_test_label(${name} label)
    set(test ${prefix}_${name})
    if(NOT PARVOLO_MERGED_TESTS OR test IN_LIST PARVOLO_TESTS_OWN_PROGRAM)
      add_executable(${test} ${source})
      # A program of one file: batching would only rename its object.
      set_target_properties(${test} PROPERTIES UNITY_BUILD OFF)
      _parvolo_test_program(${test} ${label} "${ARG_LIBS}")
      _parvolo_test_lock(${test} "${ARG_RESOURCE_LOCK}" lock)
      _parvolo_test_environment(${label} environment)
      parvolo_add_gtest(${test} ${label} "${environment}" ${lock})
      list(APPEND programs ${test})
      set(${test}_program ${test} PARENT_SCOPE)
    else()
      list(APPEND merged_${label} ${source})
      set(${test}_program ${prefix}_all_${label}_test PARENT_SCOPE)
    endif()
  endforeach()
  foreach(label unit net e2e gui)
    if(NOT merged_${label})
      continue()
    endif()
    set(program ${prefix}_all_${label}_test)
    add_executable(${program} ${merged_${label}})
    _parvolo_test_program(${program} ${label} "${ARG_LIBS}")
    list(APPEND programs ${program})
    _parvolo_test_environment(${label} environment)
    if(label MATCHES "^(gui|e2e)$")
      _parvolo_test_lock(${program} "${ARG_RESOURCE_LOCK}" lock)
      parvolo_add_gtest(${program} ${label} "${environment}" ${lock})
      continue()
    endif()
    set(claimed)
    set(suites_seen)
    foreach(source IN LISTS merged_${label})
      get_filename_component(name ${source} NAME_WE)
      set(test ${prefix}_${name})
      _parvolo_test_suites(${source} suites)
      if(NOT suites)
        message(FATAL_ERROR "${source}: no TEST, TEST_F or TEST_P found")
      endif()
      set(filter)
      foreach(suite IN LISTS suites)
        if(suite IN_LIST suites_seen)
          message(FATAL_ERROR "${source}: test suite ${suite} is also in another file of ${program}")
        endif()
        list(APPEND suites_seen ${suite})
        # Plain and fixture suites, value-parameterised (Prefix/Suite.Case/N), typed (Suite/N.Case).
        list(APPEND filter "${suite}.*" "*/${suite}.*" "${suite}/*")
      endforeach()
      list(APPEND claimed ${filter})
      list(JOIN filter ":" filter)
      _parvolo_test_lock(${test} "${ARG_RESOURCE_LOCK}" lock)
      add_test(NAME ${test} COMMAND ${program} --gtest_filter=${filter})
      set_tests_properties(${test} PROPERTIES LABELS ${label} ENVIRONMENT "${environment}" TIMEOUT 900 ${lock})
    endforeach()
    list(JOIN claimed ":" claimed)
    add_test(NAME ${program}_unassigned COMMAND ${program} --gtest_filter=-${claimed})
    set_tests_properties(${program}_unassigned PROPERTIES LABELS ${label} ENVIRONMENT "${environment}"
      TIMEOUT 900)
  endforeach()
  set(PARVOLO_TEST_PROGRAMS_${prefix} ${programs} PARENT_SCOPE)
endfunction()

function(_parvolo_test_label name out)
  set(label unit)
  if(name MATCHES "_net_test$")
    set(label net)
  elseif(name MATCHES "_e2e_test$")
    set(label e2e)
  elseif(name MATCHES "_gui_test$")
    set(label gui)
  endif()
  set(${out} ${label} PARENT_SCOPE)
endfunction()

function(_parvolo_test_environment label out)
  if(label STREQUAL "gui")
    set(${out} "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan_gui.supp:print_suppressions=0"
      PARENT_SCOPE)
  else()
    # Windows stay headless even where the test runs on a desktop.
    set(${out} "PARVOLO_HEADLESS=1" PARENT_SCOPE)
  endif()
endfunction()

function(_parvolo_test_program target label libs)
  parvolo_test_code(${target})
  target_link_libraries(${target} PRIVATE parvolo_test_support ${libs})
  if(label STREQUAL "gui")
    target_link_libraries(${target} PRIVATE parvolo_test_gui_support)
  endif()
endfunction()

function(_parvolo_test_lock test resource_lock out)
  set(lock)
  if(resource_lock)
    set(lock RESOURCE_LOCK ${resource_lock})
  elseif(test IN_LIST PARVOLO_MARKER_FILE_TESTS)
    set(lock RESOURCE_LOCK program_folder_marker)
  endif()
  set(${out} ${lock} PARENT_SCOPE)
endfunction()

# The GoogleTest suites a test file defines (the first argument of its TEST, TEST_F, TEST_P,
# TYPED_TEST and TYPED_TEST_P).
function(_parvolo_test_suites source out)
  file(READ ${source} text)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  string(REGEX MATCHALL "(^|[^A-Za-z0-9_])(TYPED_TEST_P|TYPED_TEST|TEST_F|TEST_P|TEST)[ \t\r\n]*\\([ \t\r\n]*[A-Za-z_][A-Za-z0-9_]*"
    matches "${text}")
  set(suites)
  foreach(match IN LISTS matches)
    string(REGEX REPLACE ".*\\([ \t\r\n]*" "" suite "${match}")
    list(APPEND suites ${suite})
  endforeach()
  list(REMOVE_DUPLICATES suites)
  set(${out} ${suites} PARENT_SCOPE)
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
