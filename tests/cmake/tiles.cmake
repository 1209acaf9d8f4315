# The game tiles' tests read the built skins and answer message boxes.
foreach(test ui_game_tiles_test)
  if(TARGET ${test})
    target_compile_definitions(${test} PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}")
    target_link_libraries(${test} PRIVATE parvolo_test_download_support)
    add_dependencies(${test} parvolo_skins)
  endif()
endforeach()
