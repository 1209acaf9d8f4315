# The main window's maximise button reads the built skins.
if(TARGET ui_box_main_window_maximise_test)
  target_compile_definitions(ui_box_main_window_maximise_test PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}")
  target_link_libraries(ui_box_main_window_maximise_test PRIVATE parvolo_test_download_support)
  add_dependencies(ui_box_main_window_maximise_test parvolo_skins)
endif()
