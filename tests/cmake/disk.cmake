# Damaged databases made again, failure log lines: the client core's tests answer its
# message boxes, drawn from the skins.
foreach(target ${games_database_refill_net_test_program} ${games_failure_log_net_test_program})
  target_compile_definitions(${target} PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}")
  add_dependencies(${target} parvolo_skins)
endforeach()
