# Build conventions shared by every subsystem.

set(ABLAVO_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough)

# _LARGEFILE64_SOURCE and -pthread (_REENTRANT): GMime's flags bring them, and they reach the system headers; every
# unit has them, so that the precompiled headers fit the mail code as well.
set(ABLAVO_DEFINITIONS QT_NO_NARROWING_CONVERSIONS_IN_CONNECT $<$<BOOL:${ABLAVO_TEST_HOOKS}>:ABLAVO_TEST_HOOKS>
    _LARGEFILE64_SOURCE)

function(ablavo_target_defaults target)
  set_property(GLOBAL APPEND PROPERTY ABLAVO_TARGETS ${target})
  target_compile_options(${target} PRIVATE ${ABLAVO_WARNINGS} $<$<CONFIG:Debug>:-Werror> -pthread)
  target_compile_definitions(${target} PRIVATE ${ABLAVO_DEFINITIONS})
  if(ABLAVO_SANITIZE)
    # -O1 as the sanitizers' own guide advises: the tests run about twice as fast and the reports stay exact.
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -O1)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

# A program whose sources include their own moc output has an empty moc collection; loading the precompiled headers
# for it would cost more than the rest of its compile.
function(ablavo_moc_ohne_pch target)
  get_target_property(bindir ${target} BINARY_DIR)
  set_source_files_properties(${bindir}/${target}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${target}
                              PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Benchmark drivers, generators and other tools go to werkzeuge/, so that bin/ holds only what users run.
set(ABLAVO_WERKZEUG_DIR ${PROJECT_BINARY_DIR}/werkzeuge)
function(ablavo_werkzeug target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ABLAVO_WERKZEUG_DIR})
  # The sanitizer build is there for the tests: of the tools it builds those a test or a build step runs (their
  # dependencies); the plain build compiles all of them.
  if(ABLAVO_SANITIZE)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  ablavo_moc_ohne_pch(${target})
  # Build folders from before the move keep no stale copy in bin/.
  file(REMOVE ${PROJECT_BINARY_DIR}/bin/${target})
endfunction()

# Program code spells out every text's encoding; tests may use plain literals.
function(ablavo_strict_strings target)
  target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII)
endfunction()

# ablavo_core(<subsystem> SOURCES ... [LIBS ...]): the subsystem's logic library, never linked to Qt6::Widgets.
function(ablavo_core subsystem)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(target ${subsystem}_core)
  foreach(lib IN LISTS ARG_LIBS)
    if(lib MATCHES "Widgets" OR lib MATCHES "_ui$")
      message(FATAL_ERROR "${target} must not depend on ${lib}: logic libraries stay free of widgets")
    endif()
  endforeach()
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC Qt6::Core ${ARG_LIBS})
  ablavo_target_defaults(${target})
  ablavo_strict_strings(${target})
  set_property(GLOBAL APPEND PROPERTY ABLAVO_CORE_TARGETS ${target})
endfunction()

# ablavo_ui(<subsystem> SOURCES ... [LIBS ...]): the subsystem's windows.
function(ablavo_ui subsystem)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(target ${subsystem}_ui)
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC Qt6::Widgets ${subsystem}_core ${ARG_LIBS})
  ablavo_target_defaults(${target})
  ablavo_strict_strings(${target})
endfunction()

# Walks the link closure of every logic library and fails the configure step if widgets crept in.
function(_ablavo_collect_links target out)
  set(seen ${${out}})
  if(NOT TARGET ${target} OR target IN_LIST seen)
    set(${out} ${seen} PARENT_SCOPE)
    return()
  endif()
  list(APPEND seen ${target})
  get_target_property(type ${target} TYPE)
  set(links "")
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND links ${direct})
    endif()
  endif()
  get_target_property(iface ${target} INTERFACE_LINK_LIBRARIES)
  if(iface)
    list(APPEND links ${iface})
  endif()
  foreach(l IN LISTS links)
    _ablavo_collect_links(${l} seen)
  endforeach()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(ablavo_check_core_boundary)
  get_property(cores GLOBAL PROPERTY ABLAVO_CORE_TARGETS)
  foreach(core IN LISTS cores)
    set(closure "")
    _ablavo_collect_links(${core} closure)
    foreach(dep IN LISTS closure)
      if(dep STREQUAL "Qt6::Widgets" OR dep MATCHES "_ui$" OR dep STREQUAL "Qt6::PdfWidgets")
        message(FATAL_ERROR "${core} reaches ${dep}: logic libraries must not link widgets")
      endif()
    endforeach()
  endforeach()
endfunction()

# ablavo_test(<name> SOURCES ... LIBS ... [LABELS ...] [NEEDS_FIREBIRD] [TIMEOUT s] [COST s]): one QtTest program
# registered with CTest. COST, about the seconds it takes on two cores, lets a fresh build start the long tests first,
# so that a run on few cores does not end with one of them alone (later runs go by ctest's own timings).
function(ablavo_test name)
  cmake_parse_arguments(ARG "NEEDS_FIREBIRD" "TIMEOUT;COST" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # One source: a unity build would gain nothing and turn the test's own unnamed-namespace helpers into warnings.
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(${name} PRIVATE Qt6::Test testsupport ${ARG_LIBS})
  ablavo_target_defaults(${name})
  ablavo_moc_ohne_pch(${name})
  if(ABLAVO_SANITIZE)
    # The test's own code unoptimised: it compiles in half the time, and the program's code it drives keeps -O1.
    target_compile_options(${name} PRIVATE -O0)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set(env "QT_QPA_PLATFORM=offscreen" "ABLAVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "ABLAVO_BUILD_DIR=${PROJECT_BINARY_DIR}")
  if(ABLAVO_SANITIZE)
    # Outside libraries' own leaks are named in the suppressions; every other leak fails the test.
    # intercept_tls_get_addr=0: the runtime of GCC 12 takes some dynamic TLS blocks of glibc >= 2.25 for blocks
    # with an old glibc header and reads a bogus range from them; the leak checker's tracer then dies at exit now
    # and then ("Tracer caught signal 11"), failing a test that passed.
    list(APPEND env "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizer/lsan.supp:print_suppressions=0"
         "ASAN_OPTIONS=intercept_tls_get_addr=0" "UBSAN_OPTIONS=print_stacktrace=1")
  endif()
  set(labels ${ARG_LABELS})
  if(ARG_NEEDS_FIREBIRD)
    list(APPEND labels firebird)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" LABELS "${labels}" TIMEOUT ${ARG_TIMEOUT})
  if(ARG_COST)
    set_tests_properties(${name} PROPERTIES COST ${ARG_COST})
  endif()
endfunction()

# The application core sits on top: no other subsystem includes its headers (the common routines they share live
# in common/).
function(ablavo_check_no_app_includes)
  foreach(dir platform common settings tirvo assignment scan pdf mail calendar maintenance updater)
    file(GLOB_RECURSE quellen CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.h ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    foreach(datei IN LISTS quellen)
      file(STRINGS ${datei} treffer REGEX "#include \"app/")
      if(treffer)
        message(FATAL_ERROR "${datei} includes the application core: ${treffer}")
      endif()
    endforeach()
  endforeach()
endfunction()

# ablavo_modul(<name> LOADER <core target> SOURCES ... [LIBS ...]): a program module (common/programmmodul.h),
# bin/ablavo_<name> beside the program, built whenever the library that loads it is. Only its table is exported;
# the static libraries it takes in stay inside.
function(ablavo_modul name)
  cmake_parse_arguments(ARG "" "LOADER" "SOURCES;LIBS" ${ARGN})
  set(target ablavo_${name})
  add_library(${target} MODULE ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE Qt6::Core ${ARG_LIBS})
  set_target_properties(${target} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin AUTOMOC OFF
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(NOT WIN32)
    target_link_options(${target} PRIVATE LINKER:--exclude-libs,ALL)
  endif()
  ablavo_target_defaults(${target})
  ablavo_strict_strings(${target})
  add_dependencies(${ARG_LOADER} ${target})
endfunction()

# Precompiled Qt headers. GCC takes a precompiled header only where every macro it depends on and the optimisation
# are the same, so the targets fall into kinds (strict or plain strings, Qt keywords, widgets or not, own compile
# options); each kind with enough sources to pay for it gets one header, built once and reused by all its targets.
set(ABLAVO_PCH_QTCORE <QtCore> <QSqlDatabase> <QSqlError> <QSqlQuery> <QSqlRecord>)
set(ABLAVO_PCH_WIDGETS <QtGui> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QDialogButtonBox> <QFormLayout>
    <QGridLayout> <QGroupBox> <QHBoxLayout> <QHeaderView> <QLabel> <QLineEdit> <QListWidget> <QMainWindow> <QMenu>
    <QMessageBox> <QPlainTextEdit> <QProgressBar> <QPushButton> <QRadioButton> <QSpinBox> <QSplitter> <QTabWidget>
    <QTableView> <QTableWidget> <QTextEdit> <QToolButton> <QTreeWidget> <QVBoxLayout> <QWidget>)
set(ABLAVO_PCH_MIN_SOURCES 6)

function(_ablavo_pch_kind target out)
  set(closure "")
  _ablavo_collect_links(${target} closure)
  if(NOT "Qt6::Core" IN_LIST closure)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  get_target_property(defs ${target} COMPILE_DEFINITIONS)
  set(kind "")
  foreach(def QT_NO_CAST_FROM_ASCII QT_NO_KEYWORDS)
    if(def IN_LIST defs)
      list(APPEND kind ${def})
    endif()
  endforeach()
  if("Qt6::Widgets" IN_LIST closure)
    list(APPEND kind widgets)
  endif()
  # Modules hide their symbols, which GCC also checks against the header.
  get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
  if(visibility)
    list(APPEND kind visibility_${visibility})
  endif()
  get_target_property(options ${target} COMPILE_OPTIONS)
  string(MD5 options_hash "${options}")
  list(APPEND kind ${options_hash})
  string(REPLACE ";" "_" kind "${kind}")
  set(${out} ${kind} PARENT_SCOPE)
endfunction()

function(_ablavo_source_count target out)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  # moc's collected output is one more unit
  math(EXPR count "${count} + 1")
  set(${out} ${count} PARENT_SCOPE)
endfunction()

function(ablavo_precompile_qt_headers)
  if(NOT ABLAVO_PCH)
    return()
  endif()
  get_property(targets GLOBAL PROPERTY ABLAVO_TARGETS)
  set(kinds "")
  foreach(target IN LISTS targets)
    _ablavo_pch_kind(${target} kind)
    if(kind STREQUAL "")
      continue()
    endif()
    _ablavo_source_count(${target} count)
    if(NOT kind IN_LIST kinds)
      list(APPEND kinds ${kind})
      set(sources_${kind} 0)
      set(targets_${kind} "")
      set(model_${kind} ${target})
    endif()
    math(EXPR sources_${kind} "${sources_${kind}} + ${count}")
    list(APPEND targets_${kind} ${target})
  endforeach()
  set(index 0)
  foreach(kind IN LISTS kinds)
    if(sources_${kind} LESS ABLAVO_PCH_MIN_SOURCES)
      continue()
    endif()
    math(EXPR index "${index} + 1")
    set(host ablavo_pch_${index})
    file(WRITE ${PROJECT_BINARY_DIR}/ablavo_pch/${host}.cpp "// Carries the precompiled Qt headers of one kind of target.\n")
    add_library(${host} OBJECT EXCLUDE_FROM_ALL ${PROJECT_BINARY_DIR}/ablavo_pch/${host}.cpp)
    # Only the macros every target of the kind has: GCC refuses the header where one it was made with is missing.
    # The other modules give their headers, not their QT_*_LIB macros.
    target_link_libraries(${host} PRIVATE Qt6::Core)
    set(modules Qt6::Sql)
    set(headers ${ABLAVO_PCH_QTCORE})
    if(kind MATCHES "widgets")
      list(APPEND modules Qt6::Gui Qt6::Widgets)
      list(APPEND headers ${ABLAVO_PCH_WIDGETS})
    endif()
    foreach(module IN LISTS modules)
      target_include_directories(${host} SYSTEM PRIVATE $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    set(defs ${ABLAVO_DEFINITIONS})
    foreach(def QT_NO_CAST_FROM_ASCII QT_NO_KEYWORDS)
      if(kind MATCHES "${def}")
        list(APPEND defs ${def})
      endif()
    endforeach()
    target_compile_definitions(${host} PRIVATE ${defs})
    get_target_property(options ${model_${kind}} COMPILE_OPTIONS)
    target_compile_options(${host} PRIVATE ${options})
    set_target_properties(${host} PROPERTIES AUTOMOC OFF)
    get_target_property(visibility ${model_${kind}} CXX_VISIBILITY_PRESET)
    if(visibility)
      set_target_properties(${host} PROPERTIES CXX_VISIBILITY_PRESET ${visibility} VISIBILITY_INLINES_HIDDEN ON)
    endif()
    target_precompile_headers(${host} PRIVATE ${headers})
    foreach(target IN LISTS targets_${kind})
      target_precompile_headers(${target} REUSE_FROM ${host})
    endforeach()
  endforeach()
endfunction()
