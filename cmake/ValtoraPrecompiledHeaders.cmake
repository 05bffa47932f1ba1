# Precompiled headers: the standard library, Qt, QCoro and nlohmann json are parsed once per build
# instead of once per source file, which was most of a cold build's compile time.
#
# Clang takes a precompiled header only into a compile with the same optimisation level, sanitizers
# and position independence, so there are two families: the product code (src, tools, bench, the
# stand-ins in tests/support/doubles) at the build type's flags, and the test code (the programs,
# crash children and fixtures under tests) at VALTORA_TEST_CODE_FLAGS. Each family has one header
# per Qt layer, so that a target sees only the Qt modules it uses: Core (with QCoro and json), Core
# and Gui, and Core, Gui and Widgets. Each header is compiled once, by a small object library, and
# every other target takes it through REUSE_FROM.
#
# A precompiled header may define macros the target does not, but never one with another value:
# the hosts therefore carry no compile definitions of their own beyond the Qt module macros, which
# have one value everywhere. QtTest stays out of the test headers: what it declares depends on which
# of QT_GUI_LIB, QT_WIDGETS_LIB and QT_NETWORK_LIB the test program has, which a shared header
# cannot follow. Its own dependency, the whole of QtCore, is in them.
#
# Targets that link no Qt (the SQLite layer, the schema tool), the fuzzers (built with coverage) and
# C targets get none. VALTORA_PCH=OFF builds without them, for checking that every file includes
# what it uses.
option(VALTORA_PCH "Compile the common library headers once (precompiled headers)" ON)

if(VALTORA_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Without the timestamp a header rebuilt from the same sources is the same file, so ccache can
  # hit on the compiles that use it (and on the header itself).
  list(APPEND CMAKE_CXX_COMPILE_OPTIONS_CREATE_PCH -Xclang -fno-pch-timestamp)
endif()

# ccache keeps out of its cache any compile that uses a precompiled header unless told that the
# header's macros and the time macros do not change the result; the header is also rebuilt just
# before the compiles that use it, which ccache would otherwise take as a file still being written.
# Its depend mode takes a compile's inputs from the compiler's dependency file: in the preprocessor
# mode it would preprocess the layer's header as text, which names libraries (QCoro, json) whose
# include folders a target of that layer need not have, and would fail there and cache nothing.
# (It also spares each miss a preprocessor run.) Set here rather than in a user's ccache
# configuration, so that every machine, CI included, has it.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache" AND NOT CMAKE_CXX_COMPILER_LAUNCHER MATCHES "CCACHE_SLOPPINESS")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_COMMAND}" -E env
    "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime" CCACHE_DEPEND=1
    ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

set(_valtora_pch_std
  <algorithm> <array> <chrono> <cmath> <cstdint> <exception> <functional> <limits> <map> <memory>
  <optional> <set> <stdexcept> <string> <string_view> <unordered_map> <utility> <variant> <vector>)
set(_valtora_pch_core
  <QByteArray> <QCoreApplication> <QDate> <QDateTime> <QHash> <QJsonArray> <QJsonDocument>
  <QJsonObject> <QList> <QLocale> <QLoggingCategory> <QObject> <QPointer> <QRegularExpression> <QSet>
  <QString> <QStringList> <QTimer> <QVariant> <QtGlobal>
  <QCoro/QCoroTask> <QCoro/QCoroSignal> <nlohmann/json.hpp>)
set(_valtora_pch_gui
  <QColor> <QFont> <QGuiApplication> <QIcon> <QKeyEvent> <QPainter> <QPainterPath> <QResizeEvent>)
set(_valtora_pch_widgets
  <QAbstractButton> <QApplication> <QBoxLayout> <QCheckBox> <QComboBox> <QDialog> <QFrame>
  <QGridLayout> <QLabel> <QLineEdit> <QProgressBar> <QPushButton> <QScrollArea> <QScrollBar>
  <QToolButton> <QWidget>)
# The test programs' own: QtTest's dependency, the fixtures' files and the randomised tests' engines.
set(_valtora_pch_test
  <QtCore/QtCore> <cstdio> <random>)

# valtora_pch_host(family layer): the object library that compiles the family's header for a layer.
function(_valtora_pch_host family layer)
  set(host "valtora_pch_${family}_${layer}")
  set(source "${PROJECT_BINARY_DIR}/pch/${host}.cpp")
  file(CONFIGURE OUTPUT "${source}" CONTENT "// Compiles the precompiled header of ${host}.\n")
  add_library(${host} OBJECT "${source}")
  set_target_properties(${host} PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF)
  set(headers ${_valtora_pch_std} ${_valtora_pch_core})
  set(qt Qt6::Core)
  if(layer STREQUAL "gui" OR layer STREQUAL "widgets")
    list(APPEND headers ${_valtora_pch_gui})
    list(APPEND qt Qt6::Gui)
  endif()
  if(layer STREQUAL "widgets")
    list(APPEND headers ${_valtora_pch_widgets})
    list(APPEND qt Qt6::Widgets)
  endif()
  if(family STREQUAL "test")
    list(APPEND headers ${_valtora_pch_test})
    target_compile_options(${host} PRIVATE ${_valtora_test_code_flags})
  endif()
  target_link_libraries(${host} PRIVATE ${qt} QCoro6::Core nlohmann_json::nlohmann_json)
  valtora_warnings(${host})
  target_precompile_headers(${host} PRIVATE ${headers})
endfunction()

# The Qt layer a target compiles against: the deepest of Core, Gui and Widgets that reaches it
# through usage requirements (what gives it the module's include folders and macros). Libraries
# linked only for the link step ($<LINK_ONLY:...>) give none.
function(_valtora_pch_collect target)
  get_property(seen GLOBAL PROPERTY _VALTORA_PCH_SEEN)
  if(target IN_LIST seen)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY _VALTORA_PCH_SEEN ${target})
  set_property(GLOBAL APPEND PROPERTY _VALTORA_PCH_REACHED ${target})
  get_target_property(imported ${target} IMPORTED)
  set(links "")
  if(NOT imported)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${target} LINK_LIBRARIES)
    endif()
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  foreach(link IN LISTS links interface)
    if(link AND NOT link MATCHES "\\$<" AND TARGET ${link})
      get_target_property(aliased ${link} ALIASED_TARGET)
      if(aliased)
        set(link ${aliased})
      endif()
      _valtora_pch_collect(${link})
    endif()
  endforeach()
endfunction()

function(_valtora_pch_layer target out)
  set_property(GLOBAL PROPERTY _VALTORA_PCH_SEEN "")
  set_property(GLOBAL PROPERTY _VALTORA_PCH_REACHED "")
  _valtora_pch_collect(${target})
  get_property(reached GLOBAL PROPERTY _VALTORA_PCH_REACHED)
  set(layer "")
  foreach(module Core Gui Widgets)
    foreach(name Qt6::${module} Qt::${module})
      if(TARGET ${name})
        get_target_property(aliased ${name} ALIASED_TARGET)
        if(aliased)
          set(name ${aliased})
        endif()
        if(name IN_LIST reached)
          string(TOLOWER ${module} layer)
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

function(_valtora_pch_apply dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
       OR target MATCHES "^valtora_pch_")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    if(NOT sources MATCHES "\\.cpp(;|$)")
      continue()
    endif()
    get_target_property(options ${target} COMPILE_OPTIONS)
    if("-fsanitize=fuzzer" IN_LIST options)
      continue()
    endif()
    # The family: test code has the test flags (valtora_add_test_library, and
    # valtora_finish_test_programs for every program under tests); a target under tests without
    # them is left alone rather than given a header of other flags.
    get_target_property(source_dir ${target} SOURCE_DIR)
    cmake_path(IS_PREFIX VALTORA_PCH_TEST_DIR "${source_dir}" NORMALIZE under_tests)
    cmake_path(IS_PREFIX VALTORA_PCH_DOUBLES_DIR "${source_dir}" NORMALIZE under_doubles)
    set(family product)
    if(under_tests AND NOT under_doubles)
      set(family test)
      foreach(flag IN LISTS _valtora_test_code_flags)
        if(NOT flag IN_LIST options)
          set(family "")
        endif()
      endforeach()
    endif()
    if(NOT family)
      continue()
    endif()
    _valtora_pch_layer(${target} layer)
    if(NOT layer)
      continue()
    endif()
    if(NOT TARGET valtora_pch_${family}_${layer})
      _valtora_pch_host(${family} ${layer})
    endif()
    target_precompile_headers(${target} REUSE_FROM valtora_pch_${family}_${layer})
  endforeach()
  get_property(folders DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(folder IN LISTS folders)
    _valtora_pch_apply("${folder}")
  endforeach()
endfunction()

# Called once every target exists and the test programs have their flags (deferred to the end of
# the top-level CMakeLists.txt, after the tests folder's own deferred calls).
function(valtora_precompile_headers)
  if(NOT VALTORA_PCH)
    return()
  endif()
  separate_arguments(_valtora_test_code_flags UNIX_COMMAND "${VALTORA_TEST_CODE_FLAGS}")
  set(VALTORA_PCH_TEST_DIR "${PROJECT_SOURCE_DIR}/tests")
  set(VALTORA_PCH_DOUBLES_DIR "${PROJECT_SOURCE_DIR}/tests/support/doubles")
  _valtora_pch_apply("${PROJECT_SOURCE_DIR}")
endfunction()
