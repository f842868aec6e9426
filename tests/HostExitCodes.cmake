# velorn's exit codes as a script sees them, on every platform (the Windows
# host under its emulator): velorn check's 0, 1 and 2, and an output named
# twice refused with nothing written. Run with -DHOST=... [-DEMULATOR=...]
# -DWORK=<folder>.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/clean.ini" "[Setup]\nType=1\n")
file(WRITE "${WORK}/finding.ini" "[Setup]\nTwist=1\n")
file(WRITE "${WORK}/empty.ini" "")

include(${CMAKE_CURRENT_LIST_DIR}/HostPath.cmake)

set(failures "")
# Each case: the exit code wanted, then the arguments ("@name" is a file in WORK).
foreach(case
    "0|check|@clean.ini"
    "1|check|@finding.ini"
    "1|check|@empty.ini"
    "2|check|@missing.ini"
    "2|check"
    "2|chek|@clean.ini"
    "2|run|@clean.ini|-o|@same.obj|-o|@same.obj")
  string(REPLACE "|" ";" parts "${case}")
  list(POP_FRONT parts want)
  set(args "")
  foreach(part IN LISTS parts)
    if(part MATCHES "^@(.*)")
      host_path(part "${WORK}/${CMAKE_MATCH_1}")
    endif()
    list(APPEND args "${part}")
  endforeach()
  execute_process(COMMAND ${EMULATOR} "${HOST}" ${args} RESULT_VARIABLE got OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT got STREQUAL want)
    string(APPEND failures "  ${case}: exit ${got}, not ${want}: ${err}\n")
  endif()
endforeach()
if(EXISTS "${WORK}/same.obj")
  string(APPEND failures "  an output named twice was written\n")
endif()
if(failures)
  message(FATAL_ERROR "exit codes:\n${failures}")
endif()
