# The main-thread and exit-wait tests of the client core and the download centre answer
# message boxes from the built skins.
foreach(test ${games_main_thread_waits_net_test_program} ${games_download_centre_exit_test_program})
  if(TARGET ${test})
    target_compile_definitions(${test} PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}")
    add_dependencies(${test} parvolo_skins)
  endif()
endforeach()
# The main window's own requests against the simulator read the built skins.
if(ui_main_window_requests_net_test_program)
  target_compile_definitions(${ui_main_window_requests_net_test_program} PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}")
  target_link_libraries(${ui_main_window_requests_net_test_program} PRIVATE parvolo_test_download_support parvolo_platform_sim)
  add_dependencies(${ui_main_window_requests_net_test_program} parvolo_skins)
endif()
# The walk of the client's page addresses over the simulator's site pages.
if(ui_site_addresses_net_test_program)
  target_compile_definitions(${ui_site_addresses_net_test_program} PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}")
  target_link_libraries(${ui_site_addresses_net_test_program} PRIVATE parvolo_test_download_support parvolo_platform_sim)
  add_dependencies(${ui_site_addresses_net_test_program} parvolo_skins)
endif()
