# The credential store against a real Secret Service: its own ctest entry, run inside
# a private D-Bus session with an unlocked gnome-keyring (skipped where none starts).
add_test(NAME velumark_keychain_integration
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/support/run_with_secret_service.sh
          $<TARGET_FILE:velumark_tests> --gtest_filter=KeychainIntegration.*)
set_tests_properties(velumark_keychain_integration PROPERTIES
  SKIP_RETURN_CODE 77
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;TZ=Asia/Shanghai"
  TIMEOUT 120)
