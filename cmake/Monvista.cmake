# Shared build rules: warnings, sanitizers, and the helpers every folder uses.

set(MONVISTA_SANITIZER "" CACHE STRING
    "Sanitizer build: empty, 'address' (with undefined), 'thread' or 'fuzzer' (address and undefined, clang)")

add_library(monvista_options INTERFACE)
target_compile_options(monvista_options INTERFACE -Wall -Wextra)
target_compile_definitions(monvista_options INTERFACE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)
# Hardened as Debian builds its packages: a stack protector, checked C library calls where the
# optimiser sees their sizes, relocations read-only and bound at start, position-independent
# programs. The sanitizer builds have their own instrumentation and leave these out.
include(CheckPIESupported)
check_pie_supported()
if(MONVISTA_SANITIZER STREQUAL "")
  target_compile_options(monvista_options INTERFACE -fstack-protector-strong)
  target_compile_definitions(monvista_options INTERFACE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  target_link_options(monvista_options INTERFACE -Wl,-z,relro,-z,now)
endif()
if(MONVISTA_SANITIZER STREQUAL "address")
  target_compile_options(monvista_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                    -fno-sanitize-recover=undefined)
  target_link_options(monvista_options INTERFACE -fsanitize=address,undefined)
elseif(MONVISTA_SANITIZER STREQUAL "fuzzer")
  # Everything is instrumented for coverage; only the fuzz programs link libFuzzer's main.
  target_compile_options(monvista_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                                                    -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(monvista_options INTERFACE -fsanitize=address,undefined)
elseif(MONVISTA_SANITIZER STREQUAL "thread")
  target_compile_options(monvista_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(monvista_options INTERFACE -fsanitize=thread)
endif()

# monvista_include_root(<target> <PUBLIC|PRIVATE> <folders...>)
# Includes are written from the source root ("platform/core/Ansi.h"), but no target sees the whole
# root: each gets an include folder of its own in the build tree holding only the named folders, as
# links. A target that exposes its folder PUBLIC hands it to the targets that link it, and to no
# other, so the compiler refuses an include across an arrow the CMake files do not declare
# (scripts/check-layers.sh says the same thing earlier and more readably).
function(monvista_include_root target scope)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${target})
  file(REMOVE_RECURSE ${root}) # a folder the target no longer names must not stay visible
  foreach(folder IN LISTS ARGN)
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC COPY_ON_ERROR)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# The calling folder, from the source root.
function(monvista_folder out)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

# monvista_add_library(<target> [SHARED] PUBLIC_DEPS <targets...> DEPS <targets...>)
# Builds every .cpp/.h in the calling folder into one target; headers are included as
# "<folder-relative>/<File>.h" from the source root, e.g. #include "platform/core/Ansi.h", by the
# target itself and by the targets that link it.
function(monvista_add_library target)
  cmake_parse_arguments(ARG "SHARED" "" "DEPS;PUBLIC_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(ARG_SHARED)
    add_library(${target} SHARED ${sources})
    # Installed into the private library folder (cmake/Packaging.cmake).
    set_property(GLOBAL APPEND PROPERTY MONVISTA_SHARED_LIBRARIES ${target})
  else()
    add_library(${target} STATIC ${sources})
  endif()
  monvista_folder(folder)
  monvista_include_root(${target} PUBLIC ${folder})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE monvista_options ${ARG_DEPS})
endfunction()

# monvista_add_test(<name> LABEL <label> DEPS <targets...>)
# One GoogleTest binary per test folder, from every .cpp in the calling folder plus the shared
# main and support code. Tests run from a scratch folder under the build tree. A test sees the
# test tree (through the support library) and the folders of the EXTRA_SOURCES it builds.
# Sanitizer reports wholly inside Qt are suppressed by tests/tsan.supp and tests/lsan.supp.
function(monvista_add_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "DEPS;EXTRA_SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${sources} ${ARG_EXTRA_SOURCES})
  set(folders)
  foreach(source IN LISTS ARG_EXTRA_SOURCES)
    get_filename_component(dir ${source} DIRECTORY)
    file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${dir})
    if(NOT dir MATCHES "^tests(/|$)")
      list(APPEND folders ${dir})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  if(folders)
    monvista_include_root(${name} PRIVATE ${folders})
  endif()
  target_link_libraries(${name} PRIVATE monvista_options monvista_test_support ${ARG_DEPS}
                        GTest::gtest GTest::gmock)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set(environment "QT_QPA_PLATFORM=offscreen;TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp"
                  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1")
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${environment}")
endfunction()

# monvista_add_bench(<name> DEPS <targets...>) — one Google Benchmark program per .cpp listed.
function(monvista_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # The bench tree, for the shared bench/common/ helpers.
  monvista_include_root(${name} PRIVATE bench)
  target_link_libraries(${name} PRIVATE monvista_options ${ARG_DEPS} benchmark::benchmark)
endfunction()
