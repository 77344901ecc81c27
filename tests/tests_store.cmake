# The crash test of the object store kills a writer program of its own with SIGKILL.
# Its source lives beside the test but has its own main(), so it leaves velumark_tests.
get_target_property(_velumark_store_test_sources velumark_tests SOURCES)
list(FILTER _velumark_store_test_sources EXCLUDE REGEX "/data/local/store_writer_main\\.cpp$")
set_property(TARGET velumark_tests PROPERTY SOURCES ${_velumark_store_test_sources})

add_executable(velumark_store_writer data/local/store_writer_main.cpp)
target_include_directories(velumark_store_writer PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(velumark_store_writer PRIVATE velumark_core)
add_dependencies(velumark_tests velumark_store_writer)
target_compile_definitions(velumark_tests PRIVATE
  VELUMARK_STORE_WRITER="$<TARGET_FILE:velumark_store_writer>")
