# A file's name as the host takes it: under Wine (EMULATOR), through the
# drive that maps the Unix root.
function(host_path out path)
  if(EMULATOR)
    string(REPLACE "/" "\\" path "${path}")
    set(path "Z:${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()
