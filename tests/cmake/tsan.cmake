# The threads test of the game records includes the client-core test support, which answers
# message boxes from the skin.
target_compile_definitions(${games_record_threads_net_test_program} PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}")
add_dependencies(${games_record_threads_net_test_program} parvolo_skins)
