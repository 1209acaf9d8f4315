# parvolo_library(<target> [LIBS <libs...>])
#   A static library of every .cpp file in the calling folder and its sub-folders.
function(parvolo_library target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  else()
    # Headers only, so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_LIBS})
  endif()
endfunction()

# parvolo_tests(<folder> LIBS <libs...>)
#   One test program per <name>_test.cpp in <folder>. Files named *_net_test.cpp get the
#   label "net" (loopback servers), *_e2e_test.cpp "e2e", all others "unit".
function(parvolo_tests folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp)
  string(REPLACE "/" "_" prefix "${folder}")
  foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME_WE)
    set(label unit)
    if(name MATCHES "_net_test$")
      set(label net)
    elseif(name MATCHES "_e2e_test$")
      set(label e2e)
    endif()
    set(target ${prefix}_${name})
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE parvolo_test_support ${ARG_LIBS})
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${label})
  endforeach()
endfunction()
