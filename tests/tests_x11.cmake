# The x11 group: tests that need a real X server (screenshots of the screens and widgets,
# the system hot key, the tray). Their sources live in app/x11/ and build into their own
# program, so the offscreen run never sees them; ctest runs the program under Xvfb with
# the label "x11". In CI (CI set) a missing X server or xvfb-run fails the group instead
# of skipping it. Pictures go to <build>/screenshots/.

get_target_property(_velumark_ui_test_sources velumark_ui_tests SOURCES)
list(FILTER _velumark_ui_test_sources EXCLUDE REGEX "/app/x11/")
set_property(TARGET velumark_ui_tests PROPERTY SOURCES ${_velumark_ui_test_sources})
unset(_velumark_ui_test_sources)

file(GLOB_RECURSE VELUMARK_X11_TEST_SOURCES CONFIGURE_DEPENDS app/x11/*.cpp app/x11/*.h)
if(VELUMARK_X11_TEST_SOURCES)
  add_executable(velumark_x11_tests ${VELUMARK_X11_TEST_SOURCES})
  target_link_libraries(velumark_x11_tests PRIVATE velumark_test_support)
  find_program(VELUMARK_XVFB_RUN xvfb-run)
  add_test(NAME velumark_x11
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/run_x11.sh "${VELUMARK_XVFB_RUN}"
            $<TARGET_FILE:velumark_x11_tests>)
  set_tests_properties(velumark_x11 PROPERTIES
    LABELS x11
    RESOURCE_LOCK x11
    SKIP_RETURN_CODE 77
    TIMEOUT 300
    ENVIRONMENT "LC_ALL=C.UTF-8;TZ=Asia/Shanghai")
endif()
