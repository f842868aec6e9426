# Cross-compiles Velorn for 64-bit Windows with Debian's clang and lld for the
# mingw-w64 target: the headers and C run-time of Debian's mingw-w64, and the
# C++ and GCC run-times of its mingw-w64 GCC (posix threads). The debug
# information is CodeView in a PDB, which Windows debuggers read.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELORN_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${VELORN_MINGW_PREFIX})
set(CMAKE_CXX_COMPILER_TARGET ${VELORN_MINGW_PREFIX})
set(CMAKE_RC_COMPILER ${VELORN_MINGW_PREFIX}-windres)
set(CMAKE_AR llvm-ar CACHE FILEPATH "")
set(CMAKE_RANLIB llvm-ranlib CACHE FILEPATH "")

# clang does not find the C++ library of Debian's mingw-w64 GCC by itself.
execute_process(COMMAND ${VELORN_MINGW_PREFIX}-g++-posix -print-libgcc-file-name
                OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(gcc_dir ${libgcc} DIRECTORY)
set(sysroot --sysroot=/usr/${VELORN_MINGW_PREFIX})
set(CMAKE_C_FLAGS_INIT "${sysroot}")
set(CMAKE_CXX_FLAGS_INIT "${sysroot} -nostdinc++ -isystem ${gcc_dir}/include/c++ \
-isystem ${gcc_dir}/include/c++/${VELORN_MINGW_PREFIX} -isystem ${gcc_dir}/include/c++/backward")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -L${gcc_dir} -pthread -Wno-unused-command-line-argument")
endforeach()

set(CMAKE_FIND_ROOT_PATH /usr/${VELORN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
