# Our own artwork (icons, pictures), compiled into velumark_ui. For a static library Qt
# puts the resources into an object library that every program linking velumark_ui
# takes in, so they load without Q_INIT_RESOURCE. Included from src/CMakeLists.txt.
# Every file below this folder is packaged under its relative path (":/icons/close.svg",
# ":/assets/imgs/..."), except artwork/ (the sources of the pictures) and this file.

file(GLOB_RECURSE VELUMARK_RESOURCE_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*)
list(FILTER VELUMARK_RESOURCE_FILES EXCLUDE REGEX "/artwork/|\\.cmake$|\\.md$")

qt_add_resources(velumark_ui velumark_resources
  PREFIX /
  BASE ${CMAKE_CURRENT_LIST_DIR}
  FILES ${VELUMARK_RESOURCE_FILES})
