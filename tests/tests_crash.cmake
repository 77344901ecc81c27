# The crash-report tests let a child program of their own die of a signal or of an
# uncaught exception, then start it again to send the report. Its source lives beside the
# tests but has its own main(), so it leaves velumark_tests.
get_target_property(_velumark_crash_test_sources velumark_tests SOURCES)
list(FILTER _velumark_crash_test_sources EXCLUDE REGEX "/core/platform/crash_child_main\\.cpp$")
set_property(TARGET velumark_tests PROPERTY SOURCES ${_velumark_crash_test_sources})

add_executable(velumark_crash_child core/platform/crash_child_main.cpp)
target_link_libraries(velumark_crash_child PRIVATE velumark_core)
# Exported symbols let backtrace_symbols name the child's own frames.
set_target_properties(velumark_crash_child PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(velumark_tests velumark_crash_child)
target_compile_definitions(velumark_tests PRIVATE
  VELUMARK_CRASH_CHILD="$<TARGET_FILE:velumark_crash_child>")
