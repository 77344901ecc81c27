# The credential store against a real Secret Service: a program of its own, so that the
# plain suites never list it as skipped, run inside a private D-Bus session with an
# unlocked gnome-keyring. Where none can be started it is skipped, except under CI
# (the CI variable set), where that fails the run.
add_executable(velumark_keychain_tests integration/keychain_integration_test.cpp)
target_link_libraries(velumark_keychain_tests PRIVATE velumark_test_support)
add_test(NAME velumark_keychain_integration
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/support/run_with_secret_service.sh
          $<TARGET_FILE:velumark_keychain_tests>)
set_tests_properties(velumark_keychain_integration PROPERTIES
  SKIP_RETURN_CODE 77
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;TZ=Asia/Shanghai"
  TIMEOUT 120)
