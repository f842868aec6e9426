# velorn with its files in a folder named beyond ASCII (Latin, Greek, CJK and
# a character outside the Basic Multilingual Plane, which no ANSI code page
# holds), on every platform (the Windows host under its emulator): a settings
# file written by `velorn settings`, checked, run with the module copied
# there, and exported to a mesh. Run with -DHOST=... -DMODULE=...
# [-DEMULATOR=...] -DWORK=<folder>.
include(${CMAKE_CURRENT_LIST_DIR}/HostPath.cmake)
set(folder "${WORK}/réglages δακτύλιος 環 💍")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${folder}")
file(COPY "${MODULE}" DESTINATION "${folder}")
get_filename_component(module_name "${MODULE}" NAME)
host_path(settings "${folder}/anneau ü.ini")
host_path(module "${folder}/${module_name}")
host_path(mesh "${folder}/anneau ü.obj")

set(failures "")
# Runs the host with the arguments; the output, or a failure noted.
function(host out)
  execute_process(COMMAND ${EMULATOR} "${HOST}" ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE error)
  if(NOT code EQUAL 0)
    set(failures "${failures}  velorn ${ARGN}: exit ${code}: ${error}\n" PARENT_SCOPE)
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

host(out settings --aspect-rate 1 --count 3 -o "${settings}")
if(NOT EXISTS "${folder}/anneau ü.ini")
  string(APPEND failures "  velorn settings wrote no 'anneau ü.ini': ${out}\n")
endif()
host(out check "${settings}")
if(NOT out MATCHES "Aspect rate: +\"1\", used: 1")
  string(APPEND failures "  velorn check did not read the file: ${out}\n")
endif()
# The grid of Aspect rate 1: the module read the file by its name.
host(out run --module "${module}" "${settings}")
if(NOT out MATCHES "grid: RowCount 65, ColumnCount 17")
  string(APPEND failures "  velorn run --module did not run the file: ${out}\n")
endif()
host(out run "${settings}" -o "${mesh}")
if(NOT EXISTS "${folder}/anneau ü.obj")
  string(APPEND failures "  velorn run wrote no 'anneau ü.obj': ${out}\n")
elseif(NOT out MATCHES "réglages δακτύλιος 環 💍")
  string(APPEND failures "  velorn run names the mesh otherwise: ${out}\n")
endif()
if(failures)
  message(FATAL_ERROR "paths beyond ASCII:\n${failures}")
endif()
