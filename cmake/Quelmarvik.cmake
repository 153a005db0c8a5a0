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

# The layers of Game/Code, lowest first; the directories of one entry ("|" between them) are
# peers that do not use each other. A library may use the libraries of the layers below its own and nothing else. The
# README's layout section says what each layer holds.
set(QUELMARVIK_LAYERS
  "Platform"
  "Utility"
  "System"
  "Scripting|Input|Sound|Physics"
  "Graphics"
  "Network"
  "Ai"
  "Interface"
  "Game"
  CACHE INTERNAL "The layers of Game/Code, lowest first")

# The rank of the directory of Game/Code in the layer order (-1 for a directory outside it).
function(quelmarvik_layer_rank directory out)
  set(rank 0)
  foreach(layer IN LISTS QUELMARVIK_LAYERS)
    if(directory MATCHES "^(${layer})$")
      set(${out} ${rank} PARENT_SCOPE)
      return()
    endif()
    math(EXPR rank "${rank} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

# quelmarvik_library(<name> SOURCES <files...> [DEPENDS <targets...>])
# One static library per source directory of Game/Code, in the layer of that directory. Its
# DEPENDS may name libraries of lower layers only, which configuring checks; and every library is
# also linked once as a shared object with --no-undefined against what it depends on, so a
# symbol that only a higher layer defines fails the build.
function(quelmarvik_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${QUELMARVIK_SOURCE_DIR}/Game/Code")
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(ARG_DEPENDS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  endif()

  file(RELATIVE_PATH relative "${QUELMARVIK_SOURCE_DIR}/Game/Code" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REGEX REPLACE "/.*" "" directory "${relative}")
  quelmarvik_layer_rank("${directory}" rank)
  if(rank LESS 0)
    message(FATAL_ERROR "${name}: ${CMAKE_CURRENT_SOURCE_DIR} is no directory of the layers")
  endif()
  set_target_properties(${name} PROPERTIES QUELMARVIK_LAYER_RANK ${rank} QUELMARVIK_LAYER "${directory}")
  # The platform layer's libraries use each other freely.
  if(directory STREQUAL "Platform")
    set(checked_dependencies "")
  else()
    set(checked_dependencies ${ARG_DEPENDS})
  endif()
  foreach(dependency IN LISTS checked_dependencies)
    if(NOT TARGET ${dependency})
      if(dependency MATCHES "^qm_")
        message(FATAL_ERROR "${name} uses ${dependency} before it is defined: libraries are added lowest layer first")
      endif()
    else()
      get_target_property(dependency_rank ${dependency} QUELMARVIK_LAYER_RANK)
      get_target_property(dependency_layer ${dependency} QUELMARVIK_LAYER)
      if(NOT dependency_rank STREQUAL "dependency_rank-NOTFOUND")
        if(NOT dependency_rank LESS rank)
          message(FATAL_ERROR "${name} (${directory}) may not use ${dependency} (${dependency_layer}): "
                              "a library uses only the layers below its own")
        endif()
      endif()
    endif()
  endforeach()

  add_library(${name}_layer_check SHARED $<TARGET_OBJECTS:${name}>)
  # Everything the library links, also what its directory adds after this call.
  target_link_libraries(${name}_layer_check PRIVATE $<TARGET_PROPERTY:${name},LINK_LIBRARIES>)
  target_link_options(${name}_layer_check PRIVATE "LINKER:--no-undefined")
  set_target_properties(${name}_layer_check PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/layer-check")
endfunction()

# quelmarvik_test(<name> SOURCES <files...> [DEPENDS <targets...>] [LABELS <labels...>] [DRIVERS]
#                  [RESOURCE_LOCK <name>])
# A GoogleTest executable whose cases CTest lists one by one. DRIVERS marks tests that load the
# system's video or sound drivers: Mesa and SDL leave allocations behind in modules they unload,
# which the leak checker of a sanitized build cannot attribute, so leak checking is off for them
# (address and undefined-behaviour checks stay on). CTest runs no two cases that hold the same
# RESOURCE_LOCK at once, so cases that must not overlap do not sit waiting for each other in
# its parallel slots.
function(quelmarvik_test name)
  cmake_parse_arguments(ARG "DRIVERS" "TIMEOUT;RESOURCE_LOCK" "SOURCES;DEPENDS;LABELS" ${ARGN})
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
  if(ARG_RESOURCE_LOCK)
    list(APPEND label_properties RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES
      TIMEOUT ${ARG_TIMEOUT}
      ${label_properties})
endfunction()

# quelmarvik_benchmark(<name> SOURCES <files...> [DEPENDS <targets...>] [DRIVERS]
#                      [TEST_ARGS <arguments...>])
# A Google Benchmark program under Game/Benchmarks. CTest runs it once briefly (label
# "benchmark") so it keeps working, with the TEST_ARGS (a filter that picks a short case of a
# long-running one); the figures come from running it by hand:
#   build/Game/Benchmarks/<Dir>/<name>
# DRIVERS turns leak checking off for a benchmark that loads the video or sound drivers, for the
# same reason as for such tests.
function(quelmarvik_benchmark name)
  cmake_parse_arguments(ARG "DRIVERS" "" "SOURCES;DEPENDS;TEST_ARGS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark benchmark::benchmark_main Threads::Threads)
  target_include_directories(${name} PRIVATE "${QUELMARVIK_SOURCE_DIR}/Game/Tests")
  if(QUELMARVIK_TESTS)
    add_test(NAME ${name}.Runs COMMAND ${name} --benchmark_min_time=0.01 ${ARG_TEST_ARGS})
    set_tests_properties(${name}.Runs PROPERTIES LABELS benchmark TIMEOUT 300)
    if(ARG_DRIVERS)
      set_tests_properties(${name}.Runs PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
    endif()
  endif()
endfunction()
