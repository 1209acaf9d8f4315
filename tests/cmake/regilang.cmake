# The URL-protocol registrar and the language library.
if(TARGET parvolo_registrar)
  parvolo_tests(registrar LIBS parvolo_registrar)
endif()
if(TARGET Lingotta_u)
  parvolo_tests(language LIBS Lingotta_u)
  # The folder helpers are hidden inside the library: their test builds them itself.
  target_sources(${language_storage_path_test_program} PRIVATE ${PROJECT_SOURCE_DIR}/language/storage_path.cpp)
  # A simplified string library for the tests (the real one is not ours to deliver).
  parvolo_string_library(parvolo_test_morvane ${CMAKE_CURRENT_SOURCE_DIR}/language/morvane_strings.txt)
  add_dependencies(${language_lingotta_test_program} Trelisk parvolo_test_morvane)
  target_compile_definitions(${language_lingotta_test_program} PRIVATE PARVOLO_TRELISK="$<TARGET_FILE:Trelisk>"
    PARVOLO_TEST_MORVANE="$<TARGET_FILE:parvolo_test_morvane>" PARVOLO_LINGOTTA="$<TARGET_FILE:Lingotta_u>")
endif()
if(TARGET parvolo_skin_traditional)
  parvolo_tests(tools/skin-traditional LIBS parvolo_skin_traditional)
  target_compile_definitions(${tools_skin-traditional_skin_texts_test_program} PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}")
  add_dependencies(${tools_skin-traditional_skin_texts_test_program} parvolo_skins)
endif()
if(TARGET Kestrum)
  # The registrar and the main program run for real.
  add_dependencies(${registrar_kestrum_e2e_test_program} Kestrum Parvolo)
  target_compile_definitions(${registrar_kestrum_e2e_test_program} PRIVATE PARVOLO_PROGRAM="$<TARGET_FILE:Parvolo>"
    PARVOLO_KESTRUM="$<TARGET_FILE:Kestrum>")
endif()
