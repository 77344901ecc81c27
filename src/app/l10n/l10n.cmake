# The message catalogues are data (messages/*.json, messages/operations.txt); a small
# host program turns them into the catalogue classes and the text operations of
# VeluLocalizations at build time. Included from src/CMakeLists.txt.

set(VELUMARK_L10N_DIR ${CMAKE_CURRENT_SOURCE_DIR}/app/l10n)
set(VELUMARK_L10N_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)

# The sources of velumark_core are globbed; the generator is a program of its own.
get_target_property(_velumark_core_sources velumark_core SOURCES)
list(FILTER _velumark_core_sources EXCLUDE REGEX "/app/l10n/generator/")
set_property(TARGET velumark_core PROPERTY SOURCES ${_velumark_core_sources})
unset(_velumark_core_sources)

add_executable(velumark_l10n_generator ${VELUMARK_L10N_DIR}/generator/l10n_generator.cpp)
target_link_libraries(velumark_l10n_generator PRIVATE Qt6::Core)
set_target_properties(velumark_l10n_generator PROPERTIES AUTOMOC OFF)

set(VELUMARK_L10N_DATA
  ${VELUMARK_L10N_DIR}/messages/messages_en.json
  ${VELUMARK_L10N_DIR}/messages/messages_zh.json
  ${VELUMARK_L10N_DIR}/messages/operations.txt)
set(VELUMARK_L10N_OUTPUTS
  ${VELUMARK_L10N_GENERATED_DIR}/app/l10n/messages/messages_en.h
  ${VELUMARK_L10N_GENERATED_DIR}/app/l10n/messages/messages_en.cpp
  ${VELUMARK_L10N_GENERATED_DIR}/app/l10n/messages/messages_zh.h
  ${VELUMARK_L10N_GENERATED_DIR}/app/l10n/messages/messages_zh.cpp
  ${VELUMARK_L10N_GENERATED_DIR}/app/l10n/velu_localizations_base.h
  ${VELUMARK_L10N_GENERATED_DIR}/app/l10n/velu_localizations_base.cpp)

add_custom_command(
  OUTPUT ${VELUMARK_L10N_OUTPUTS}
  COMMAND velumark_l10n_generator ${VELUMARK_L10N_DIR}/messages ${VELUMARK_L10N_GENERATED_DIR}
  DEPENDS velumark_l10n_generator ${VELUMARK_L10N_DATA}
  COMMENT "Generating the message catalogues"
  VERBATIM)
set_source_files_properties(${VELUMARK_L10N_OUTPUTS} PROPERTIES GENERATED ON SKIP_AUTOGEN ON)
target_sources(velumark_core PRIVATE ${VELUMARK_L10N_OUTPUTS})
