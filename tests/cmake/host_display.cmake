# The program of the display-loss test: one window on the display it is given.
add_executable(platform_ui_display_peer platform/ui/display_peer.cpp)
target_link_libraries(platform_ui_display_peer PRIVATE parvolo_platform_ui)
add_dependencies(${platform_ui_display_loss_gui_test_program} platform_ui_display_peer)
target_compile_definitions(${platform_ui_display_loss_gui_test_program} PRIVATE
  PARVOLO_DISPLAY_PEER="$<TARGET_FILE:platform_ui_display_peer>")
