# The tests that start the simulator as a program of its own (SimProcess) need it built,
# also where only the test programs are (the ThreadSanitizer run).
foreach(target ${tools_platform-sim_sim_process_net_test_program} ${tools_platform-sim_sim_state_net_test_program}
               ${tools_platform-sim_demo_catalogue_net_test_program})
  add_dependencies(${target} platform-sim)
endforeach()
