# cmake -DIN=<program> -DOUT=<file> -P needed_libs.cmake: writes linker
# options naming each shared library the program needs, so that another
# program can be linked to exactly the same ones.
execute_process(COMMAND readelf -d ${IN} OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
set(options "")
foreach(entry IN LISTS needed)
  string(REGEX REPLACE "Shared library: \\[([^]]+)\\]" "-l:\\1" option "${entry}")
  string(APPEND options "${option}\n")
endforeach()
file(WRITE ${OUT} "${options}")
