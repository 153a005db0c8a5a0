# Helpers shared by every CMakeLists.txt of the project.

# Adds every immediate subdirectory of `parent` that has a CMakeLists.txt, in name order.
function(quelmarvik_add_subdirectories parent)
  file(GLOB children LIST_DIRECTORIES true "${parent}/*")
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()

# quelmarvik_library(<name> SOURCES <files...> [DEPENDS <targets...>])
# One static library per source directory. Game libraries may depend on each other in cycles
# (the App reaches every manager and the managers reach the App); CMake repeats cyclic static
# libraries on the link line, so that is allowed.
function(quelmarvik_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${QUELMARVIK_SOURCE_DIR}/Game/Code")
  if(ARG_DEPENDS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  endif()
  set_target_properties(${name} PROPERTIES LINK_INTERFACE_MULTIPLICITY 4)
endfunction()

# quelmarvik_test(<name> SOURCES <files...> [DEPENDS <targets...>] [LABELS <labels...>] [DRIVERS])
# A GoogleTest executable whose cases CTest lists one by one. DRIVERS marks tests that load the
# system's video or sound drivers: Mesa and SDL leave allocations behind in modules they unload,
# which the leak checker of a sanitized build cannot attribute, so leak checking is off for them
# (address and undefined-behaviour checks stay on).
function(quelmarvik_test name)
  cmake_parse_arguments(ARG "DRIVERS" "TIMEOUT" "SOURCES;DEPENDS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} qm_test_main GTest::gtest Threads::Threads)
  target_include_directories(${name} PRIVATE "${QUELMARVIK_SOURCE_DIR}/Game/Tests")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(label_properties "")
  if(ARG_LABELS)
    set(label_properties LABELS "${ARG_LABELS}")
  endif()
  if(ARG_DRIVERS)
    list(APPEND label_properties ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES
      TIMEOUT ${ARG_TIMEOUT}
      ${label_properties})
endfunction()

# quelmarvik_benchmark(<name> SOURCES <files...> [DEPENDS <targets...>] [DRIVERS])
# A Google Benchmark program under Game/Benchmarks. CTest runs it once briefly (label
# "benchmark") so it keeps working; the figures come from running it by hand:
#   build/Game/Benchmarks/<Dir>/<name>
# DRIVERS turns leak checking off for a benchmark that loads the video or sound drivers, for the
# same reason as for such tests.
function(quelmarvik_benchmark name)
  cmake_parse_arguments(ARG "DRIVERS" "" "SOURCES;DEPENDS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark benchmark::benchmark_main Threads::Threads)
  target_include_directories(${name} PRIVATE "${QUELMARVIK_SOURCE_DIR}/Game/Tests")
  if(QUELMARVIK_TESTS)
    add_test(NAME ${name}.Runs COMMAND ${name} --benchmark_min_time=0.01)
    set_tests_properties(${name}.Runs PROPERTIES LABELS benchmark TIMEOUT 300)
    if(ARG_DRIVERS)
      set_tests_properties(${name}.Runs PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
    endif()
  endif()
endfunction()
