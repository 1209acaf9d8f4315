# The main window's tests read the built skins.
foreach(test ${ui_about_window_test_program} ${ui_menu_test_program} ${ui_box_main_window_test_program} ${ui_box_main_window_workers_net_test_program})
  if(TARGET ${test})
    target_compile_definitions(${test} PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}")
    target_link_libraries(${test} PRIVATE parvolo_test_download_support)
    add_dependencies(${test} parvolo_skins)
  endif()
endforeach()
parvolo_version_resource(${ui_about_window_test_program} VERSION 3.4.5.6789 PRODUCT_NAME "Parvolo")
