# The RAR and MSI layers, the installer programs and their end-to-end runs.
parvolo_tests(platform/unrar LIBS parvolo_platform_unrar parvolo_store_rar)
target_compile_definitions(${platform_unrar_unrar_test_program} PRIVATE
  PARVOLO_RAR_TESTDATA="${PROJECT_SOURCE_DIR}/tests/data/rar")
parvolo_tests(installers LIBS parvolo_installers_rar parvolo_installers_msi parvolo_store_rar)
foreach(target ${installers_caskel_test_program} ${installers_tarrow_test_program})
  target_compile_definitions(${target} PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}"
    PARVOLO_RAR_TESTDATA="${PROJECT_SOURCE_DIR}/tests/data/rar")
  add_dependencies(${target} parvolo_skins)
endforeach()
parvolo_tests(platform/msi LIBS parvolo_platform_msi parvolo_foundation)

# The demo games installed by the real installer programs, which are copied beside the test
# program (its own folder, as the installers are started from the program's folder) with the
# skin archives they unpack.
# The window test runs them on its display.
parvolo_tests(installers_e2e LIBS parvolo_games parvolo_platform_sim parvolo_test_download_support)
parvolo_uses_demo_programs(${installers_e2e_installer_demo_e2e_test_program})
target_compile_definitions(${installers_e2e_installer_demo_e2e_test_program} PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}"
  PARVOLO_MSI_TESTDATA="${PROJECT_SOURCE_DIR}/tests/data/msi")
foreach(program ${installers_e2e_installer_demo_e2e_test_program} ${installers_e2e_installer_windows_gui_test_program})
  set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/installers_e2e)
  add_dependencies(${program} Caskel Tarrow parvolo_skins)
  add_custom_command(TARGET ${program} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Caskel> $<TARGET_FILE:Tarrow>
            ${CMAKE_BINARY_DIR}/skin.ui ${CMAKE_BINARY_DIR}/skin2.ui
            $<TARGET_FILE_DIR:${program}>
    VERBATIM)
endforeach()
