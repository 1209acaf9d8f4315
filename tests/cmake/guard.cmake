# Another program against the running Parvolo: refused game messages, questions answered no
# without a display.
if(programs_parvolo_outside_requests_e2e_test_program)
  add_dependencies(${programs_parvolo_outside_requests_e2e_test_program} Parvolo)
  target_compile_definitions(${programs_parvolo_outside_requests_e2e_test_program} PRIVATE PARVOLO_PROGRAM="$<TARGET_FILE:Parvolo>")
  target_link_libraries(${programs_parvolo_outside_requests_e2e_test_program} PRIVATE parvolo_platform_sim parvolo_games)
  parvolo_uses_demo_programs(${programs_parvolo_outside_requests_e2e_test_program})
endif()
