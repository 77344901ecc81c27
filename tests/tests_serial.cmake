# Tests whose promise is about time (a save within 300 ms of a key) run alone, so the
# parallel suite's load does not decide them.
add_test(NAME velumark_save_kill
  COMMAND velumark_ui_tests --gtest_also_run_disabled_tests
          --gtest_filter=WritingSaveKill.DISABLED_KeysTypedMoreThan300msBeforeAKillAreStored)
set_tests_properties(velumark_save_kill PROPERTIES
  RUN_SERIAL TRUE
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;TZ=Asia/Shanghai"
  TIMEOUT 120)
