# The embedded browser: page views, hooks, the script extension and the web engine layer.
parvolo_tests(browser LIBS parvolo_browser)
# The hooks' questions are answered in the tests.
target_compile_definitions(${browser_page_views_test_program} PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}")
add_dependencies(${browser_page_views_test_program} parvolo_skins)

# Page views against the real engine in skinned windows on a display of the test's own
# (tests/support/gui_session.h).
add_executable(browser_page_view_gui_test browser/gui/page_view_gui_test.cpp)
parvolo_test_code(browser_page_view_gui_test)
target_link_libraries(browser_page_view_gui_test PRIVATE parvolo_test_support parvolo_test_gui_support
  parvolo_browser parvolo_platform_sim PkgConfig::CPPHTTPLIB)
parvolo_add_gtest(browser_page_view_gui_test gui
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/browser/gui/lsan.supp:print_suppressions=0")

# Frames of other origins, local files and popups of the pages.
add_executable(browser_page_rights_gui_test browser/gui/page_rights_gui_test.cpp)
parvolo_test_code(browser_page_rights_gui_test)
target_link_libraries(browser_page_rights_gui_test PRIVATE parvolo_test_support parvolo_test_gui_support
  parvolo_browser PkgConfig::CPPHTTPLIB)
parvolo_add_gtest(browser_page_rights_gui_test gui
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/browser/gui/lsan.supp:print_suppressions=0")

# What a frame of another origin tries through popups, the top frame, closing and attachments.
add_executable(browser_foreign_frame_gui_test browser/gui/foreign_frame_gui_test.cpp)
parvolo_test_code(browser_foreign_frame_gui_test)
target_link_libraries(browser_foreign_frame_gui_test PRIVATE parvolo_test_support parvolo_test_gui_support
  parvolo_browser PkgConfig::CPPHTTPLIB)
parvolo_add_gtest(browser_foreign_frame_gui_test gui
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/browser/gui/lsan.supp:print_suppressions=0")

# The local error page and a page whose web process dies.
add_executable(browser_error_page_gui_test browser/gui/error_page_gui_test.cpp)
parvolo_test_code(browser_error_page_gui_test)
target_link_libraries(browser_error_page_gui_test PRIVATE parvolo_test_support parvolo_test_gui_support
  parvolo_browser PkgConfig::CPPHTTPLIB)
parvolo_add_gtest(browser_error_page_gui_test gui
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/browser/gui/lsan.supp:print_suppressions=0")

foreach(target browser_page_view_gui_test browser_page_rights_gui_test browser_foreign_frame_gui_test
        browser_error_page_gui_test)
  # The questions of the pages' game requests are answered in the tests.
  target_compile_definitions(${target} PRIVATE PARVOLO_SKIN_DIR="${PARVOLO_SKIN_DIR}")
  add_dependencies(${target} parvolo_skins)
  # The engine's script library calls the program's copy of std::shared_ptr's release code,
  # and its objects carry no type information for the dynamic type check: the test program's
  # own copy comes without that check.
  if(PARVOLO_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=vptr)
  endif()
endforeach()

# The engine's processes and the descriptors of a running download.
add_executable(browser_web_child_descriptors_gui_test browser/gui/web_child_descriptors_gui_test.cpp)
parvolo_test_code(browser_web_child_descriptors_gui_test)
target_link_libraries(browser_web_child_descriptors_gui_test PRIVATE parvolo_test_support parvolo_test_gui_support
  parvolo_platform_web parvolo_platform_bt parvolo_test_download_support)
parvolo_add_gtest(browser_web_child_descriptors_gui_test gui
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/browser/gui/lsan.supp:print_suppressions=0")

# The Parvolo program with its local error page beside it, when the platform goes away.
add_dependencies(${programs_parvolo_error_page_gui_test_program} Parvolo)
target_compile_definitions(${programs_parvolo_error_page_gui_test_program} PRIVATE PARVOLO_PROGRAM="$<TARGET_FILE:Parvolo>"
  PARVOLO_WEB_EXTENSION_FILE="$<TARGET_FILE:parvolo_tessel_js>")
target_link_libraries(${programs_parvolo_error_page_gui_test_program} PRIVATE parvolo_platform_sim)
