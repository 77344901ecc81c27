# The screen capture through the desktop portal against a fake portal: a program of its
# own, run inside a private D-Bus session bus. Where none can be started it is skipped,
# except under CI (the CI variable set), where that fails the run.
add_executable(velumark_portal_tests integration/screenshot_portal_test.cpp)
target_link_libraries(velumark_portal_tests PRIVATE velumark_test_support)
add_test(NAME velumark_screenshot_portal
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/support/run_with_session_bus.sh
          $<TARGET_FILE:velumark_portal_tests>)
set_tests_properties(velumark_screenshot_portal PROPERTIES
  SKIP_RETURN_CODE 77
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;TZ=Asia/Shanghai"
  TIMEOUT 120)
