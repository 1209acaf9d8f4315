# Windows on screen: the GTK host of the window library, the tray icon, their GUI tests.
target_compile_definitions(${foundation_common_msgbox_gui_test_program} PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}")
add_dependencies(${foundation_common_msgbox_gui_test_program} parvolo_skins)
# The Parvolo program run for real on a display.
add_dependencies(${programs_parvolo_parvolo_gui_test_program} Parvolo)
target_compile_definitions(${programs_parvolo_parvolo_gui_test_program} PRIVATE PARVOLO_PROGRAM="$<TARGET_FILE:Parvolo>")
