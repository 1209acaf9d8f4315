# The main window's maximise button (headless and under a window manager) reads the built skins.
foreach(test ui_box_main_window_maximise_test ui_box_main_window_maximise_gui_test)
  if(TARGET ${test})
    target_compile_definitions(${test} PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}")
    target_link_libraries(${test} PRIVATE parvolo_test_download_support)
    add_dependencies(${test} parvolo_skins)
  endif()
endforeach()
