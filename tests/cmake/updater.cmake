# The update program ParvoloUpdate.
parvolo_tests(updater LIBS parvolo_updater parvolo_platform_sim parvolo_test_download_support)
# The test client installer the simulator offers, and the skins of the dialog.
foreach(target ${updater_installer_check_test_program} ${updater_update_download_net_test_program} ${updater_updater_e2e_test_program}
               ${updater_update_dialog_test_program})
  add_dependencies(${target} parvolo-client-setup parvolo_skins)
  target_compile_definitions(${target} PRIVATE
    PARVOLO_CLIENT_SETUP="$<TARGET_FILE:parvolo-client-setup>"
    PARVOLO_CLIENT_SETUP_VERSION="${PARVOLO_CLIENT_SETUP_VERSION}"
    PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}")
endforeach()
# The programs run for real: the main program and the update program beside it.
add_dependencies(${updater_updater_e2e_test_program} Parvolo ParvoloUpdate)
target_compile_definitions(${updater_updater_e2e_test_program} PRIVATE
  PARVOLO_PROGRAM="$<TARGET_FILE:Parvolo>"
  PARVOLO_UPDATE_PROGRAM="$<TARGET_FILE:ParvoloUpdate>")
