# The mail tests' SMTP server of another make (Python's aiosmtpd), without STARTTLS.
target_compile_definitions(webservices_feedback_mailer_net_test PRIVATE
  PARVOLO_PLAIN_SMTP_SERVER="${CMAKE_CURRENT_SOURCE_DIR}/webservices/plain_smtp_server.py")
target_link_libraries(tools_platform-sim_sim_state_net_test PRIVATE parvolo_test_download_support)
