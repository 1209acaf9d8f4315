# The account windows: login, register, nickname and shadow, message centre, user card.
parvolo_tests(ui/account LIBS parvolo_ui parvolo_platform_sim)
file(GLOB dialogs_account_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/account/*_test.cpp)
foreach(source IN LISTS dialogs_account_tests)
  get_filename_component(name ${source} NAME_WE)
  target_compile_definitions(ui_account_${name} PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}")
  add_dependencies(ui_account_${name} parvolo_skins)
endforeach()
