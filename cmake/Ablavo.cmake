# Build conventions shared by every subsystem.

set(ABLAVO_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough)

function(ablavo_target_defaults target)
  target_compile_options(${target} PRIVATE ${ABLAVO_WARNINGS} $<$<CONFIG:Debug>:-Werror>)
  target_compile_definitions(${target} PRIVATE QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
                                                $<$<BOOL:${ABLAVO_TEST_HOOKS}>:ABLAVO_TEST_HOOKS>)
  if(ABLAVO_SANITIZE)
    # -O1 as the sanitizers' own guide advises: the tests run about twice as fast and the reports stay exact.
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -O1)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

# Benchmark drivers, generators and other tools go to werkzeuge/, so that bin/ holds only what users run.
set(ABLAVO_WERKZEUG_DIR ${PROJECT_BINARY_DIR}/werkzeuge)
function(ablavo_werkzeug target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ABLAVO_WERKZEUG_DIR})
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

# ablavo_test(<name> SOURCES ... LIBS ... [LABELS ...] [NEEDS_FIREBIRD]): one QtTest program registered with CTest.
function(ablavo_test name)
  cmake_parse_arguments(ARG "NEEDS_FIREBIRD" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test testsupport ${ARG_LIBS})
  ablavo_target_defaults(${name})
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
