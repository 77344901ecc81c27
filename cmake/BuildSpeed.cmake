# Compile time. Nearly all the time of compiling one of our files went to parsing the
# Qt, QCoro and standard headers it includes (C++20 makes them heavy), so:
# - each library and test program precompiles the Qt, QCoro, standard and test-framework
#   headers its files use most, once; our own headers never go in (they change every day);
# - unity builds compile a target's files in batches, so the precompiled header is loaded
#   and the inline code of Qt is compiled once per batch rather than once per file.
# Included from the top CMakeLists.txt after every target exists. Names in anonymous
# namespaces, static functions and file-local using-directives must not clash inside a
# target. The test programs are batched too (VELUMARK_TEST_UNITY_BATCH_SIZE; CI compiles
# each as one batch, so a test file's private helper that clashes with another file's fails
# there whichever batch it would fall into): name a private helper after its file, or share
# it from tests/support.
# -DVELUMARK_UNITY_BUILD=OFF compiles file by file (to check that each file includes what it
# uses, or to find which file breaks a batch).

option(VELUMARK_UNITY_BUILD "Compile the files of each target in batches" ON)
set(VELUMARK_UNITY_BATCH_SIZE 8 CACHE STRING "Files per unity batch")
set(VELUMARK_TEST_UNITY_BATCH_SIZE 8 CACHE STRING "Files per unity batch of the test programs")

# Everything below the user interface: no Qt Gui or Widgets header.
set(_velumark_pch_core
  <algorithm> <array> <chrono> <coroutine> <exception> <functional> <memory> <optional>
  <stdexcept> <utility> <variant> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDebug> <QDir> <QEventLoop> <QFile>
  <QFileInfo> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue> <QList>
  <QObject> <QPointer> <QRegularExpression> <QSet> <QString> <QStringList> <QTimer> <QUrl>
  <QUrlQuery> <QVariant>
  <QNetworkAccessManager> <QNetworkReply> <QNetworkRequest>
  <QCoroTask>)
set(_velumark_pch_ui ${_velumark_pch_core}
  <QAbstractButton> <QApplication> <QColor> <QEvent> <QHBoxLayout> <QKeyEvent> <QLabel>
  <QLineEdit> <QMouseEvent> <QPainter> <QPainterPath> <QVBoxLayout> <QWidget>)
set(_velumark_pch_test <gtest/gtest.h> <gmock/gmock.h> <QTemporaryDir> <QSignalSpy> <QTest>)

target_precompile_headers(velumark_core PRIVATE ${_velumark_pch_core})
target_precompile_headers(velumark_ui PRIVATE ${_velumark_pch_ui})
if(TARGET velumark_tests)
  # The tests below the user interface see no widget header either.
  target_precompile_headers(velumark_tests PRIVATE ${_velumark_pch_core} ${_velumark_pch_test})
  target_precompile_headers(velumark_test_support PRIVATE ${_velumark_pch_ui} ${_velumark_pch_test})
endif()
# Targets that load the header of another with the same flags.
set(_velumark_pch_users
  velumark_store_writer velumark_core
  velumark_crash_child velumark_core
  velumark_ui_tests velumark_test_support
  velumark_x11_tests velumark_test_support
  velumark_keychain_tests velumark_test_support
  velumark_portal_tests velumark_test_support)

while(_velumark_pch_users)
  list(POP_FRONT _velumark_pch_users target owner)
  if(TARGET ${target} AND TARGET ${owner})
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endif()
endwhile()

# The benchmarks, one program each: the header of the library they test (the bare Qt
# program links neither and keeps none).
set(_velumark_bench_targets)
if(VELUMARK_BUILD_BENCH)
  get_directory_property(_velumark_bench_targets DIRECTORY ${PROJECT_SOURCE_DIR}/bench
    BUILDSYSTEM_TARGETS)
endif()
foreach(target IN LISTS _velumark_bench_targets)
  get_target_property(libraries ${target} LINK_LIBRARIES)
  if(velumark_ui IN_LIST libraries)
    target_precompile_headers(${target} REUSE_FROM velumark_ui)
  elseif(velumark_core IN_LIST libraries)
    target_precompile_headers(${target} REUSE_FROM velumark_core)
  endif()
endforeach()

# The test programs' own code: most of their compile time was -O2 code generation and
# full debug information for the expansions of the test macros. -O1 with line tables
# (enough for the sanitizers' stack traces and a debugger's backtrace) took less than half
# as long; the libraries under test keep the flags of the build type. Set it empty to
# debug a test with its local variables.
set(VELUMARK_TEST_COMPILE_OPTIONS "-O1;-g1" CACHE STRING
  "Compile options of the test programs' own files")
foreach(target velumark_test_support velumark_tests velumark_ui_tests velumark_x11_tests
    velumark_keychain_tests velumark_portal_tests)
  if(TARGET ${target})
    target_compile_options(${target} PRIVATE ${VELUMARK_TEST_COMPILE_OPTIONS})
  endif()
endforeach()

# Every test runs in a process of its own, so the start of a test program is paid about
# nine hundred times a run. A position-independent executable is relocated by the loader at
# each start: under the sanitizers the user-interface test program carried six million
# relative relocations (the checks' source locations and the globals' descriptions), about
# 1.7 s of its 3 s start. Linked at a fixed address those are resolved by the linker. The
# code stays position independent, as Qt requires; only the test programs are linked so.
foreach(target velumark_tests velumark_ui_tests velumark_x11_tests velumark_keychain_tests
    velumark_portal_tests)
  if(TARGET ${target})
    target_link_options(${target} PRIVATE -no-pie)
  endif()
endforeach()

if(VELUMARK_UNITY_BUILD)
  foreach(target velumark_core velumark_ui)
    if(TARGET ${target})
      set_target_properties(${target} PROPERTIES
        UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELUMARK_UNITY_BATCH_SIZE})
    endif()
  endforeach()
  foreach(target velumark_test_support velumark_tests velumark_ui_tests velumark_x11_tests)
    if(TARGET ${target})
      set_target_properties(${target} PROPERTIES
        UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELUMARK_TEST_UNITY_BATCH_SIZE})
      # A test fixture in an anonymous namespace is right in its own file; GCC warns of it
      # only because the batch includes that file.
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endforeach()
endif()
