# Helpers shared by the layer, test and benchmark folders.

# vorn_add_layer(<name> [DEPS <targets>...] [PRIVATE_DEPS <targets>...])
# One static library per layer from every .cpp under src/<name>/. Headers are
# included as "<layer>/<File>.h". Each layer has an include root of its own
# that holds only its folder (a link to src/<name>), handed on to what links
# it: a layer sees its own headers and those of the layers it links, so an
# include that runs upward does not compile.
function(vorn_add_layer name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(vorn_${name} STATIC ${sources})
  add_library(vorn::${name} ALIAS vorn_${name})
  set(root ${PROJECT_BINARY_DIR}/layer-include/${name})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${name})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${name} SYMBOLIC)
  endif()
  target_include_directories(vorn_${name} PUBLIC ${root})
  target_link_libraries(vorn_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# vorn_add_test_suite(<layer> [THREADS] [LIBS <targets>...])
# One GoogleTest executable per layer from every .cpp under tests/<layer>/,
# labelled with the layer's name (and "threads" for suites that run threads).
function(vorn_add_test_suite layer)
  cmake_parse_arguments(ARG "THREADS" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(target ${layer}_tests)
  # Every suite gets a scratch folder per process (tests/support/ScratchRoot.cpp).
  add_executable(${target} ${sources} ${PROJECT_SOURCE_DIR}/tests/support/ScratchRoot.cpp)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Helpers shared by the suites (tests/support/).
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE
    VORN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VORN_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    VORN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(labels ${layer})
  if(ARG_THREADS)
    list(APPEND labels threads)
  endif()
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES LABELS "${labels}" TIMEOUT 600)
endfunction()

# vorn_add_benchmark(<name> LIBS <targets>...) from bench/<name>.cpp.
function(vorn_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY VORN_BENCHMARKS ${name})
endfunction()
