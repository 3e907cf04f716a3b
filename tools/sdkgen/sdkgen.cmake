# kez_sdk_generate(OUT <var> MODEL <model.json> [CHUNK <records per file>])
# Generates the C++ records and client of a service model into the build
# tree (generated/kez-sdk/service/<namespace>/) at build time and sets <var>
# to the service's objects and headers (built as the object library
# kez_sdk_service_<namespace>_generated, so that the service's package can
# take the name kez_sdk_service_<namespace>); the header is included as
# "kez-sdk/service/<namespace>/<namespace>.h", the interface a model names
# as "kez-sdk/service/<namespace>/<namespace>iface/<namespace>iface.h".
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KEZ_SDKGEN_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/sdkgen.py)
# The libraries generated sources use.
set(KEZ_SDKGEN_DEPS kez_sdk_private_protocol_svcgen kez_sdk_kez_paging kez_sdk_kez_kezutil)
# Generated sources hold tables and thin shells: optimising them or
# describing them to a debugger buys nothing and costs most of the build.
set(KEZ_SDKGEN_OPTIONS -O1 -g0)

# The SDK headers every generated source includes, precompiled once per build
# and shared by every service (reused precompiled headers need the same flags).
function(kez_sdk_service_pch)
  if(TARGET kez_sdk_service_pch)
    return()
  endif()
  set(src ${CMAKE_BINARY_DIR}/generated/kez-sdk/service/service_pch.cpp)
  file(CONFIGURE OUTPUT ${src} CONTENT "// Anchor of the generated services' precompiled header.\n")
  add_library(kez_sdk_service_pch OBJECT ${src})
  target_link_libraries(kez_sdk_service_pch PUBLIC ${KEZ_SDKGEN_DEPS})
  target_compile_options(kez_sdk_service_pch PRIVATE ${KEZ_SDKGEN_OPTIONS})
  target_precompile_headers(kez_sdk_service_pch PRIVATE
    <cstddef> <cstdint> <functional> <map> <memory> <optional> <string> <utility> <vector>
    [["kez-sdk/kez/request/validation.h"]]
    [["kez-sdk/kez/paging/waiter_option.h"]]
    [["kez-sdk/private/protocol/shape/copy.h"]]
    [["kez-sdk/private/protocol/shape/descriptor.h"]]
    [["kez-sdk/private/protocol/shape/exception.h"]]
    [["kez-sdk/private/protocol/shape/validate.h"]]
    [["kez-sdk/private/protocol/svcgen/svcgen.h"]])
endfunction()

function(kez_sdk_generate)
  cmake_parse_arguments(G "" "OUT;MODEL;CHUNK" "" ${ARGN})
  if(NOT G_CHUNK)
    set(G_CHUNK 200)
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
  string(JSON iface ERROR_VARIABLE no_iface GET "${text}" service interface)
  if(NOT no_iface)
    list(APPEND outs ${dir}/${ns}iface/${ns}iface.h)
  endif()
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
  set(hdrs ${outs})
  list(FILTER hdrs INCLUDE REGEX "\\.h$")
  kez_sdk_service_pch()
  set(lib kez_sdk_service_${ns}_generated)
  add_library(${lib} OBJECT ${srcs})
  target_link_libraries(${lib} PUBLIC ${KEZ_SDKGEN_DEPS})
  target_compile_options(${lib} PRIVATE ${KEZ_SDKGEN_OPTIONS})
  target_precompile_headers(${lib} REUSE_FROM kez_sdk_service_pch)
  # The headers come along so that the users' sources are compiled after
  # they are generated.
  set(${G_OUT} $<TARGET_OBJECTS:${lib}> ${hdrs} PARENT_SCOPE)
endfunction()
