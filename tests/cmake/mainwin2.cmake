# The Parvolo program's main window on a display, against the platform simulator's demo
# catalogue.
add_dependencies(programs_parvolo_main_window_gui_test Parvolo)
target_compile_definitions(programs_parvolo_main_window_gui_test PRIVATE PARVOLO_PROGRAM="$<TARGET_FILE:Parvolo>")
target_link_libraries(programs_parvolo_main_window_gui_test PRIVATE parvolo_platform_sim)
parvolo_uses_demo_programs(programs_parvolo_main_window_gui_test)
