# The Parvolo program's main window on a display, against the platform simulator's demo
# catalogue.
add_dependencies(${programs_parvolo_main_window_gui_test_program} Parvolo)
target_compile_definitions(${programs_parvolo_main_window_gui_test_program} PRIVATE PARVOLO_PROGRAM="$<TARGET_FILE:Parvolo>"
  PARVOLO_WEB_EXTENSION_FILE="$<TARGET_FILE:parvolo_tessel_js>")
target_link_libraries(${programs_parvolo_main_window_gui_test_program} PRIVATE parvolo_platform_sim)
parvolo_uses_demo_programs(${programs_parvolo_main_window_gui_test_program})
add_dependencies(${programs_parvolo_automatic_sign_in_gui_test_program} Parvolo)
target_compile_definitions(${programs_parvolo_automatic_sign_in_gui_test_program} PRIVATE PARVOLO_PROGRAM="$<TARGET_FILE:Parvolo>"
  PARVOLO_WEB_EXTENSION_FILE="$<TARGET_FILE:parvolo_tessel_js>")
target_link_libraries(${programs_parvolo_automatic_sign_in_gui_test_program} PRIVATE parvolo_platform_sim)

# The main window in each language: the string libraries are placed where the language
# library looks for them.
target_compile_definitions(${ui_box_main_window_language_test_program} PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}"
  PARVOLO_TRELISK="$<TARGET_FILE:Trelisk>" PARVOLO_MORVANE="$<TARGET_FILE:Morvane>")
target_link_libraries(${ui_box_main_window_language_test_program} PRIVATE parvolo_test_download_support)
add_dependencies(${ui_box_main_window_language_test_program} parvolo_skins Trelisk Morvane)
