# kez_sdk_generate(OUT <var> MODEL <model.json> [CHUNK <records per file>])
# Generates the C++ records and client of a service model into the build
# tree (generated/kez-sdk/service/<namespace>/) at build time and sets <var>
# to the generated sources; the header is included as
# "kez-sdk/service/<namespace>/<namespace>.h".
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KEZ_SDKGEN_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/sdkgen.py)

function(kez_sdk_generate)
  cmake_parse_arguments(G "" "OUT;MODEL;CHUNK" "" ${ARGN})
  if(NOT G_CHUNK)
    set(G_CHUNK 150)
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${G_MODEL})
  file(READ ${G_MODEL} text)
  string(JSON ns GET "${text}" service namespace)
  string(JSON count LENGTH "${text}" records)
  math(EXPR chunks "(${count} + ${G_CHUNK} - 1) / ${G_CHUNK}")
  if(chunks LESS 1)
    set(chunks 1)
  endif()
  set(dir ${CMAKE_BINARY_DIR}/generated/kez-sdk/service/${ns})
  set(outs ${dir}/${ns}.h ${dir}/${ns}_types.h ${dir}/types.cpp ${dir}/client.cpp)
  math(EXPR last "${chunks} - 1")
  foreach(i RANGE ${last})
    list(APPEND outs ${dir}/records_${i}.cpp)
  endforeach()
  add_custom_command(
    OUTPUT ${outs}
    COMMAND Python3::Interpreter ${KEZ_SDKGEN_SCRIPT} ${G_MODEL} ${dir} --chunk ${G_CHUNK}
    DEPENDS ${G_MODEL} ${KEZ_SDKGEN_SCRIPT}
    COMMENT "Generating the ${ns} service client"
    VERBATIM)
  set(srcs ${outs})
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  set(${G_OUT} ${srcs} PARENT_SCOPE)
endfunction()
