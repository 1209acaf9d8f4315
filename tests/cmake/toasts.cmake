# The toasts, sliding panels, download tip and shadow window.
parvolo_tests(ui/toasts LIBS parvolo_ui)
file(GLOB toasts_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/toasts/*_test.cpp)
foreach(source IN LISTS toasts_tests)
  get_filename_component(name ${source} NAME_WE)
  target_compile_definitions(ui_toasts_${name} PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}")
  add_dependencies(ui_toasts_${name} parvolo_skins)
endforeach()
