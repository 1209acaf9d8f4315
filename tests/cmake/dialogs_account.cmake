# The account windows: login, register, nickname and shadow, message centre, user card.
# The hand-over and on-screen tests run the main window, which writes its marker file beside
# the test program: they take turns with the main window's tests.
parvolo_tests(ui/account LIBS parvolo_ui parvolo_platform_sim RESOURCE_LOCK program_folder_marker)
foreach(program IN LISTS PARVOLO_TEST_PROGRAMS_ui_account)
  target_compile_definitions(${program} PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}")
  add_dependencies(${program} parvolo_skins)
endforeach()
# The hand-over test runs the real main window over a client core.
if(ui_account_login_hand_over_net_test_program)
  target_link_libraries(${ui_account_login_hand_over_net_test_program} PRIVATE parvolo_test_download_support)
endif()
# The on-screen tests run the real main window and keep their screenshots in the build folder.
if(ui_account_account_windows_gui_test_program)
  target_link_libraries(${ui_account_account_windows_gui_test_program} PRIVATE parvolo_test_download_support)
  target_compile_definitions(${ui_account_account_windows_gui_test_program} PRIVATE
    PARVOLO_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/gui-screenshots")
endif()
# The login window's texts come from the string libraries, placed by the tests.
foreach(test ${ui_account_login_frame_net_test_program} ${ui_account_account_windows_gui_test_program})
  if(TARGET ${test} AND TARGET Lingotta_u)
    add_dependencies(${test} Trelisk Morvane parvolo_test_morvane)
    target_compile_definitions(${test} PRIVATE PARVOLO_TRELISK="$<TARGET_FILE:Trelisk>"
      PARVOLO_MORVANE="$<TARGET_FILE:Morvane>" PARVOLO_TEST_MORVANE="$<TARGET_FILE:parvolo_test_morvane>")
  endif()
endforeach()
