# Windows on screen: the GTK host of the window library, the tray icon, their GUI tests.
target_compile_definitions(ui_common_msgbox_gui_test PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}")
add_dependencies(ui_common_msgbox_gui_test parvolo_skins)
