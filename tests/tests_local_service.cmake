# The local service's state file (tools/test-server/persist.js), tested with Node's own
# test runner against the real server process.
find_program(VELUMARK_NODE node REQUIRED)
add_test(NAME velumark_local_service_state
  COMMAND ${VELUMARK_NODE} --test ${CMAKE_CURRENT_SOURCE_DIR}/../tools/test-server/test/)
set_tests_properties(velumark_local_service_state PROPERTIES TIMEOUT 60)
