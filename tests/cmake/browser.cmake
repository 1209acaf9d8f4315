# The embedded browser: page views, hooks, the script extension and the web engine layer.
parvolo_tests(browser LIBS parvolo_browser)

# Page views against the real engine in skinned windows on a display of the test's own
# (tests/support/gui_session.h).
add_executable(browser_page_view_gui_test browser/gui/page_view_gui_test.cpp)
parvolo_test_code(browser_page_view_gui_test)
target_link_libraries(browser_page_view_gui_test PRIVATE parvolo_test_support parvolo_test_gui_support
  parvolo_browser parvolo_platform_sim PkgConfig::CPPHTTPLIB)
parvolo_add_gtest(browser_page_view_gui_test gui
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/browser/gui/lsan.supp:print_suppressions=0")
# The engine's script library calls the program's copy of std::shared_ptr's release code,
# and its objects carry no type information for the dynamic type check: the test program's
# own copy comes without that check.
if(PARVOLO_SANITIZE)
  target_compile_options(browser_page_view_gui_test PRIVATE -fno-sanitize=vptr)
endif()
