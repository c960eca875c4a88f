# Helpers that give every folder the same shape: one static library per folder of src/, one
# test executable per library, and a link graph that only points down the layer list.

# zarn_target_name(<out-var> <layer>): "base/jwapi" -> "zarn_base_jwapi".
function(zarn_target_name out layer)
  string(REPLACE "/" "_" name "${layer}")
  set(${out} "zarn_${name}" PARENT_SCOPE)
endfunction()

# zarn_layer_of(<out-var>): the layer of the current source folder ("src/base/jwapi" -> "base/jwapi").
function(zarn_layer_of out)
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(${out} "${rel}" PARENT_SCOPE)
endfunction()

# zarn_enable_moc_if_needed(<target> <files...>): Qt's moc runs only for targets that declare
# QObject classes, so that the others build without waiting for generated code.
function(zarn_enable_moc_if_needed target)
  foreach(file IN LISTS ARGN)
    file(STRINGS "${file}" hits REGEX "Q_OBJECT|Q_GADGET")
    if(hits)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
      return()
    endif()
  endforeach()
endfunction()

# zarn_library(DEPS <layers...> LIBS <imported targets...>)
# Builds the folder's *.cpp (not *_main.cpp) into a static library. Each DEPS layer must come
# before this folder in ZARN_LAYERS, so a lower library can never link a higher one.
function(zarn_library)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS" ${ARGN})
  zarn_layer_of(layer)
  list(FIND ZARN_LAYERS "${layer}" own_index)
  if(own_index EQUAL -1)
    message(FATAL_ERROR "src/${layer} is not in ZARN_LAYERS")
  endif()
  zarn_target_name(target "${layer}")
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  if(NOT sources)
    return()  # a folder whose first code has not arrived yet
  endif()
  file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(${target} STATIC ${sources} ${headers})
  zarn_enable_moc_if_needed(${target} ${sources} ${headers})
  zarn_unity_build(${target})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  foreach(dep IN LISTS ARG_DEPS)
    list(FIND ZARN_LAYERS "${dep}" dep_index)
    if(dep_index EQUAL -1 OR NOT dep_index LESS own_index)
      message(FATAL_ERROR "src/${layer} may not depend on '${dep}': only on layers below it")
    endif()
    zarn_target_name(dep_target "${dep}")
    target_link_libraries(${target} PUBLIC ${dep_target})
  endforeach()
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  zarn_precompiled_headers(${target} zarn_pch)
  set(ZARN_LIBRARY_TARGET ${target} PARENT_SCOPE)
endfunction()

# zarn_program(<name> SOURCES <files...> DEPS <layers...> LIBS <targets...>)
function(zarn_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LIBS" ${ARGN})
  foreach(source IN LISTS ARG_SOURCES)
    if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
      message(STATUS "${name}: ${source} is not there yet; the program is left out")
      return()
    endif()
  endforeach()
  add_executable(${name} ${ARG_SOURCES})
  list(TRANSFORM ARG_SOURCES PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
  zarn_enable_moc_if_needed(${name} ${ARG_SOURCES})
  foreach(dep IN LISTS ARG_DEPS)
    zarn_target_name(dep_target "${dep}")
    target_link_libraries(${name} PRIVATE ${dep_target})
  endforeach()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
endfunction()

# zarn_test_suite(DEPS <layers...> LIBS <targets...>)
# In tests/<layer>/: builds every *.cpp of the folder into <layer>_tests and registers its cases.
function(zarn_test_suite)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS" ${ARGN})
  file(RELATIVE_PATH layer "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REPLACE "/" "_" name "${layer}")
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  zarn_enable_moc_if_needed(${name}_tests ${sources})
  zarn_unity_build(${name}_tests)
  foreach(dep IN LISTS ARG_DEPS)
    zarn_target_name(dep_target "${dep}")
    target_link_libraries(${name}_tests PRIVATE ${dep_target})
  endforeach()
  target_link_libraries(${name}_tests PRIVATE zarn_test_support ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  zarn_precompiled_headers(${name}_tests zarn_test_pch)
  # Each test case is a process of its own: a position-dependent program starts without
  # relocating its millions of pointers (a sanitizer test program: half its start-up's time).
  target_link_options(${name}_tests PRIVATE -no-pie)
  gtest_discover_tests(${name}_tests
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 LABELS "${layer}"
    DISCOVERY_MODE PRE_TEST)
endfunction()

# zarn_browser_host_tests(<test target> <test names...>)
# The named cases of the target ("Suite.Case", or "Suite.*" for all of a suite's) start the real
# qxbrowser, the heaviest process a test starts (a sanitized web engine): ctest runs no two of
# them at once, so that on two busy cores none waits out its ceiling behind another's start.
# Call after the target's gtest_discover_tests. Its cases are only known when ctest runs, so the
# lock is laid then; a name that matches no case of a built target stops the run (a renamed test
# would otherwise lose its lock unseen).
function(zarn_browser_host_tests target)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_browser_host_lock.cmake")
  file(WRITE "${script}" "")
  foreach(name IN LISTS ARGN)
    string(REPLACE "." "\\." pattern "${name}")
    string(REPLACE "*" ".*" pattern "${pattern}")
    file(APPEND "${script}"
      "set(locked)\n"
      "foreach(test IN LISTS ${target}_TESTS)\n"
      "  if(test MATCHES [==[^${pattern}$]==])\n"
      "    set_tests_properties(\"\${test}\" PROPERTIES RESOURCE_LOCK qxbrowser)\n"
      "    set(locked TRUE)\n"
      "  endif()\n"
      "endforeach()\n"
      "if(${target}_TESTS AND NOT locked)\n"
      "  message(FATAL_ERROR [==[${target}: no test is named ${name}]==])\n"
      "endif()\n")
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# zarn_benchmarks(DEPS <layers...> LIBS <targets...>)
# In bench/<layer>/: each *_bench.cpp becomes a Google Benchmark program in build/.../bench/.
function(zarn_benchmarks)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp")
  foreach(source IN LISTS sources)
    get_filename_component(name "${source}" NAME_WE)
    add_executable(${name} "${source}")
    foreach(dep IN LISTS ARG_DEPS)
      zarn_target_name(dep_target "${dep}")
      target_link_libraries(${name} PRIVATE ${dep_target})
    endforeach()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark_main)
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}/bench")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bench")
  endforeach()
endfunction()

# zarn_fuzzers(DEPS <layers...> LIBS <targets...>)
# In tests/<layer>/fuzz/: each *_fuzzer.cpp (defining LLVMFuzzerTestOneInput) becomes a
# libFuzzer program; its seed corpus lives in corpus/<name>/ beside it. Run with ./x fuzz NAME.
function(zarn_fuzzers)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_fuzzer.cpp")
  foreach(source IN LISTS sources)
    get_filename_component(name "${source}" NAME_WE)
    add_executable(${name} "${source}")
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    foreach(dep IN LISTS ARG_DEPS)
      zarn_target_name(dep_target "${dep}")
      target_link_libraries(${name} PRIVATE ${dep_target})
    endforeach()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
  endforeach()
endfunction()
