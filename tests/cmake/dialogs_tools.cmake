# The download-centre, settings, cloud-save, clean-up, prerequisites and feedback windows.
parvolo_tests(ui/tools LIBS parvolo_ui parvolo_platform_sim parvolo_test_download_support)
foreach(program IN LISTS PARVOLO_TEST_PROGRAMS_ui_tools)
  # The skins and the string libraries of both languages, as the program has them.
  target_compile_definitions(${program} PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}"
    PARVOLO_TRELISK="$<TARGET_FILE:Trelisk>" PARVOLO_MORVANE="$<TARGET_FILE:Morvane>")
  add_dependencies(${program} parvolo_skins Trelisk Morvane)
endforeach()
# The download centre on screen downloads and installs a demo game.
parvolo_uses_demo_programs(${ui_tools_tool_windows_gui_test_program})
# The prerequisites window of the demo game that has some, installed through the download centre.
parvolo_uses_demo_programs(${ui_tools_prerequisites_window_gui_test_program})
