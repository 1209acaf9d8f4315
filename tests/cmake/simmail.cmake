# The mail tests' SMTP server of another make (Python's aiosmtpd), without STARTTLS.
target_compile_definitions(${webservices_feedback_mailer_net_test_program} PRIVATE
  PARVOLO_PLAIN_SMTP_SERVER="${CMAKE_CURRENT_SOURCE_DIR}/webservices/plain_smtp_server.py")
target_link_libraries(${tools_platform-sim_sim_state_net_test_program} PRIVATE parvolo_test_download_support)

# Every fuzz target's entry function, fed its seed corpus and the inputs of its fixed crashes.
include(${PROJECT_SOURCE_DIR}/fuzz/targets.cmake)
foreach(entry ${PARVOLO_FUZZERS})
  string(REPLACE ":" ";" parts ${entry})
  list(GET parts 0 name)
  list(GET parts 1 library)
  set(target fuzz_${name}_replay_test)
  add_executable(${target} fuzz/fuzz_replay_test.cpp ${PROJECT_SOURCE_DIR}/fuzz/${name}_fuzz.cpp)
  target_link_libraries(${target} PRIVATE parvolo_test_support ${library})
  target_compile_definitions(${target} PRIVATE PARVOLO_FUZZ_FOLDER="${PROJECT_SOURCE_DIR}/fuzz"
    PARVOLO_FUZZ_TARGET="${name}")
  parvolo_add_gtest(${target} unit "PARVOLO_HEADLESS=1")
endforeach()
