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
  string(JSON nops ERROR_VARIABLE no_ops LENGTH "${text}" operations)
  if(no_ops)
    set(nops 0)
  endif()
  # The chunking below mirrors sdkgen.py: records per file, half as many
  # operations per file.
  math(EXPR chunks "(${count} + ${G_CHUNK} - 1) / ${G_CHUNK}")
  if(chunks LESS 1)
    set(chunks 1)
  endif()
  math(EXPR opchunk "${G_CHUNK} / 2")
  if(opchunk LESS 1)
    set(opchunk 1)
  endif()
  math(EXPR opchunks "(${nops} + ${opchunk} - 1) / ${opchunk}")
  if(opchunks LESS 1)
    set(opchunks 1)
  endif()
  set(dir ${CMAKE_BINARY_DIR}/generated/kez-sdk/service/${ns})
  set(outs ${dir}/${ns}.h ${dir}/${ns}_fwd.h ${dir}/${ns}_types.h ${dir}/${ns}_client.h)
  math(EXPR last "${chunks} - 1")
  foreach(i RANGE ${last})
    list(APPEND outs ${dir}/records_${i}.cpp ${dir}/${ns}_records_${i}.h)
  endforeach()
  math(EXPR last "${opchunks} - 1")
  foreach(i RANGE ${last})
    list(APPEND outs ${dir}/client_${i}.cpp)
  endforeach()
  add_custom_command(
    OUTPUT ${outs}
    COMMAND Python3::Interpreter ${KEZ_SDKGEN_SCRIPT} ${G_MODEL} ${dir} --chunk ${G_CHUNK}
    DEPENDS ${G_MODEL} ${KEZ_SDKGEN_SCRIPT}
    COMMENT "Generating the ${ns} service client"
    VERBATIM)
  set(srcs ${outs})
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  # Generated sources hold tables and thin shells: optimising them or
  # describing them to a debugger buys nothing and costs most of the build.
  set_source_files_properties(${srcs} PROPERTIES COMPILE_OPTIONS "-O1;-g0")
  set(${G_OUT} ${srcs} PARENT_SCOPE)
endfunction()
