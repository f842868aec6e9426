# Writes OUTPUT, the add-on's Python description of VelornMeshResult, from
# the struct in HEADER (VelornMesh.h), so that the add-on reads the library's
# result with the fields and types the library was built with:
#   cmake -DHEADER=VelornMesh.h -DOUTPUT=mesh_result.py -P MeshResultPython.cmake
file(READ ${HEADER} header)
if(NOT header MATCHES "typedef struct VelornMeshResult {([^}]*)} VelornMeshResult;")
  message(FATAL_ERROR "${HEADER}: no typedef struct VelornMeshResult")
endif()
set(body "${CMAKE_MATCH_1}")
string(REGEX REPLACE "/\\*[^*]*\\*+([^/*][^*]*\\*+)*/" "" body "${body}")  # comments
set(ctypes_int32_t ctypes.c_int32)
set(ctypes_double ctypes.c_double)
set(ctypes_float ctypes.c_float)
set(ctypes_char ctypes.c_char)
set(fields "")
# One declaration a line: the semicolons (CMake's list separators) go.
string(REPLACE ";" "" body "${body}")
string(REPLACE "\n" ";" lines "${body}")
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^(const )?([a-z0-9_]+)(\\*?) ([A-Za-z0-9_]+)(\\[([0-9]+)\\])?$")
    message(FATAL_ERROR "${HEADER}: VelornMeshResult's field '${line}' is not one this script knows")
  endif()
  set(base ${CMAKE_MATCH_2})
  set(pointer "${CMAKE_MATCH_3}")
  set(name ${CMAKE_MATCH_4})
  set(count "${CMAKE_MATCH_6}")
  if(NOT DEFINED ctypes_${base})
    message(FATAL_ERROR "${HEADER}: VelornMeshResult.${name} has the type ${base}, which this script does not map")
  endif()
  set(type ${ctypes_${base}})
  if(pointer AND base STREQUAL "char")
    set(type ctypes.c_char_p)
  elseif(pointer)
    set(type "ctypes.POINTER(${type})")
  endif()
  if(NOT count STREQUAL "")
    set(type "${type} * ${count}")
  endif()
  string(APPEND fields "        (\"${name}\", ${type}),\n")
endforeach()
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT [[
"""VelornMeshResult, as VelornMesh.h declares it (written by the build)."""

import ctypes


class MeshResult(ctypes.Structure):
    _fields_ = [
@fields@    ]
]] @ONLY)
