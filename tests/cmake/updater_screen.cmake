# The update dialog on a real display.
add_dependencies(${updater_update_dialog_gui_test_program} parvolo_skins)
target_compile_definitions(${updater_update_dialog_gui_test_program} PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}")
