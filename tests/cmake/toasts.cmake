# The toasts, sliding panels, download tip and shadow window.
parvolo_tests(ui/toasts LIBS parvolo_ui)
foreach(program IN LISTS PARVOLO_TEST_PROGRAMS_ui_toasts)
  target_compile_definitions(${program} PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}")
  add_dependencies(${program} parvolo_skins)
endforeach()
