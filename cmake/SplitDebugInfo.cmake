# Copies the debug information of BINARY, compressed, into
# OUTPUT/.build-id/NN/REST.debug, named by the binary's build ID as gdb and
# Debian look it up; OUTPUT holds nothing else. Run with -DBINARY=...
# -DOUTPUT=... -DOBJCOPY=... -DREADELF=...
execute_process(COMMAND ${READELF} -n ${BINARY} OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "${BINARY} has no build ID")
endif()
set(debug_file ${OUTPUT}/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
file(REMOVE_RECURSE ${OUTPUT})
file(MAKE_DIRECTORY ${OUTPUT}/.build-id/${CMAKE_MATCH_1})
execute_process(COMMAND ${OBJCOPY} --only-keep-debug --compress-debug-sections ${BINARY} ${debug_file}
  COMMAND_ERROR_IS_FATAL ANY)
file(CHMOD ${debug_file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
