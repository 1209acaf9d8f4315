# The main window's maximise button reads the built skins.
if(ui_box_main_window_maximise_test_program)
  target_compile_definitions(${ui_box_main_window_maximise_test_program} PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}")
  target_link_libraries(${ui_box_main_window_maximise_test_program} PRIVATE parvolo_test_download_support)
  add_dependencies(${ui_box_main_window_maximise_test_program} parvolo_skins)
endif()
