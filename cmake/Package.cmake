# One folder is one package: a library target named after its path
# (vytrig/logger -> vytrig_logger), built from the folder's *.cpp files.
# Files ending in _test.cpp form the package's test binary, _bench.cpp its
# benchmark binary, _fuzz.cpp are libFuzzer targets, built with VYT_FUZZ.

function(vyt_add_packages)
  foreach(root IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${root})
      continue()
    endif()
    file(GLOB_RECURSE lists RELATIVE ${CMAKE_SOURCE_DIR}
         CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${root}/CMakeLists.txt)
    list(FILTER lists EXCLUDE REGEX "(^|/)(node_modules|build)/")
    list(SORT lists)
    foreach(file IN LISTS lists)
      get_filename_component(dir ${file} DIRECTORY)
      add_subdirectory(${dir})
    endforeach()
  endforeach()
endfunction()

# Target name of the package in the current folder.
function(vyt_package_name out)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "[/.-]" "_" name "${rel}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# vyt_package(DEPS a b ... [TEST_DEPS c d ...] [LABELS l ...] [SOURCES extra.cpp ...]
#             [NAME target])
# Declares the library of the current folder (header-only when it has no
# sources), its tests and its benchmarks. NAME overrides the target name where
# the folder's own name is taken by a program (quillon/ -> quillon_tool).
function(vyt_package)
  cmake_parse_arguments(P "" "NAME" "DEPS;TEST_DEPS;LABELS;SOURCES" ${ARGN})
  vyt_package_name(name)
  if(P_NAME)
    set(name ${P_NAME})
  endif()
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(srcs ${P_SOURCES})
  set(tests)
  set(benches)
  set(fuzzers)
  foreach(f IN LISTS all)
    if(f MATCHES "_test\\.cpp$")
      list(APPEND tests ${f})
    elseif(f MATCHES "_bench\\.cpp$")
      list(APPEND benches ${f})
    elseif(f MATCHES "_fuzz\\.cpp$")
      list(APPEND fuzzers ${f})
    elseif(f MATCHES "/main\\.cpp$")
    else()
      list(APPEND srcs ${f})
    endif()
  endforeach()

  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${P_DEPS} Threads::Threads)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${P_DEPS} Threads::Threads)
  endif()

  if(tests AND BUILD_TESTING)
    add_executable(${name}_test ${tests})
    target_link_libraries(${name}_test PRIVATE ${name} ${P_TEST_DEPS} GTest::gmock GTest::gtest_main)
    # The package's source folder for tests that read files kept beside them
    # (__FILE__ is relative when ccache rewrites paths under its base folder).
    target_compile_definitions(${name}_test PRIVATE VYT_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
    # One label per package ("unit" unless LABELS names another): test
    # discovery cannot pass a list through to ctest.
    set(labels unit)
    if(P_LABELS)
      list(GET P_LABELS 0 labels)
    endif()
    gtest_discover_tests(${name}_test
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS "${labels}" TIMEOUT 300)
  endif()

  if(benches AND VYT_BENCHMARKS)
    add_executable(${name}_bench ${benches})
    target_link_libraries(${name}_bench PRIVATE ${name} ${P_TEST_DEPS} benchmark::benchmark_main)
  endif()

  # One libFuzzer binary per _fuzz.cpp file: <package>_<file stem>.
  if(VYT_FUZZ)
    foreach(f IN LISTS fuzzers)
      get_filename_component(stem ${f} NAME_WE)
      add_executable(${name}_${stem} ${f})
      target_link_options(${name}_${stem} PRIVATE -fsanitize=fuzzer)
      target_link_libraries(${name}_${stem} PRIVATE ${name})
    endforeach()
  endif()
  set(VYT_PACKAGE ${name} PARENT_SCOPE)
endfunction()

# vyt_program(NAME prog DEPS ...): the folder's main.cpp as a program placed
# in the installation tree's bin folder.
function(vyt_program)
  cmake_parse_arguments(P "" "NAME" "DEPS" ${ARGN})
  add_executable(${P_NAME} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  target_link_libraries(${P_NAME} PRIVATE ${P_DEPS})
  set_target_properties(${P_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VYT_INSTALL_TREE}/bin)
endfunction()
