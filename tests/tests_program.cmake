# The start-up tests of the program run the program itself as a child.
add_dependencies(velumark_ui_tests velumark)
target_compile_definitions(velumark_ui_tests PRIVATE VELUMARK_PROGRAM="$<TARGET_FILE:velumark>")
