# The main-thread and exit-wait tests of the client core and the download centre answer
# message boxes from the built skins.
foreach(test games_main_thread_waits_net_test games_download_centre_exit_test)
  if(TARGET ${test})
    target_compile_definitions(${test} PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}")
    add_dependencies(${test} parvolo_skins)
  endif()
endforeach()
