# Helpers shared by the layer, test and benchmark folders.

# vorn_include_root(<target> <root> <link> <path>)
# Gives <target> the include root layer-include/<root>, which holds <link> (a
# link to <path>, e.g. "engine/ui" to src/engine/ui), and hands it on to what
# links the target. Called once per link for a root of several links.
function(vorn_include_root target root link path)
  set(dir ${PROJECT_BINARY_DIR}/layer-include/${root})
  get_filename_component(parent ${dir}/${link} DIRECTORY)
  # A build tree made before a root held several links has one link where the
  # folder now goes: remove that link (never what it points to).
  if(NOT parent STREQUAL dir AND IS_SYMLINK ${parent})
    file(REMOVE ${parent})
  endif()
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${dir}/${link})
    file(CREATE_LINK ${path} ${dir}/${link} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${dir})
endfunction()

# vorn_add_layer(<name> [DEPS <targets>...] [PRIVATE_DEPS <targets>...])
# One static library per layer from every .cpp under src/<name>/. Headers are
# included as "<layer>/<File>.h". Each layer has an include root of its own
# that holds only its folder (a link to src/<name>), handed on to what links
# it: a layer sees its own headers and those of the layers it links, so an
# include that runs upward does not compile. The engine is made of parts kept
# the same way (src/engine/CMakeLists.txt).
function(vorn_add_layer name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(vorn_${name} STATIC ${sources})
  add_library(vorn::${name} ALIAS vorn_${name})
  vorn_include_root(vorn_${name} ${name} ${name} ${CMAKE_CURRENT_SOURCE_DIR})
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
