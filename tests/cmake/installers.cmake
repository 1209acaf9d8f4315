# The RAR and MSI layers, the installer programs and their end-to-end runs.
parvolo_tests(platform/unrar LIBS parvolo_platform_unrar parvolo_store_rar)
target_compile_definitions(platform_unrar_unrar_test PRIVATE
  PARVOLO_RAR_TESTDATA="${PROJECT_SOURCE_DIR}/tests/data/rar")
parvolo_tests(installers LIBS parvolo_installers_rar parvolo_store_rar)
foreach(target installers_caskel_test)
  target_compile_definitions(${target} PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}"
    PARVOLO_RAR_TESTDATA="${PROJECT_SOURCE_DIR}/tests/data/rar")
  add_dependencies(${target} parvolo_skins)
endforeach()
parvolo_tests(platform/msi LIBS parvolo_platform_msi parvolo_foundation)
