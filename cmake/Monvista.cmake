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

# monvista_add_library(<target> [SHARED] DEPS <targets...>)
# Builds every .cpp/.h in the calling folder into one target; headers are included as
# "<folder-relative>/<File>.h" from the source root, e.g. #include "platform/core/Ansi.h".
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
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE monvista_options ${ARG_DEPS})
endfunction()

# monvista_add_test(<name> LABEL <label> DEPS <targets...>)
# One GoogleTest binary per test folder, from every .cpp in the calling folder plus the shared
# main and support code. Tests run from a scratch folder under the build tree.
# Sanitizer reports wholly inside Qt are suppressed by tests/tsan.supp and tests/lsan.supp.
function(monvista_add_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "DEPS;EXTRA_SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${sources} ${ARG_EXTRA_SOURCES})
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
  # From the repo root, for the shared bench/common/ helpers.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE monvista_options ${ARG_DEPS} benchmark::benchmark)
endfunction()
