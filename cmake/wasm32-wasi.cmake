# Builds Velorn's module and mesh library for WebAssembly with Debian's
# clang-22 and lld-22 for the wasm32-wasi target: the C run-time of Debian's
# wasi-libc, the C++ run-time of its libc++-22-dev-wasm32 and
# libc++abi-22-dev-wasm32, the compiler's built-ins from
# libclang-rt-22-dev-wasm32. The result is one .wasm that any WebAssembly
# engine runs with a few lines of JavaScript (host/wasm/package).
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_VERSION 1)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(VELORN_WASM_TARGET wasm32-wasi)

set(llvm /usr/lib/llvm-22/bin)
set(CMAKE_C_COMPILER ${llvm}/clang)
set(CMAKE_CXX_COMPILER ${llvm}/clang++)
set(CMAKE_C_COMPILER_TARGET ${VELORN_WASM_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${VELORN_WASM_TARGET})
# The archiver of Debian's llvm package (any version reads these objects).
set(CMAKE_AR llvm-ar CACHE FILEPATH "")
set(CMAKE_RANLIB llvm-ranlib CACHE FILEPATH "")
set(CMAKE_SYSROOT /usr)

# clang-22 names the target wasm32-wasip1, Debian's sysroot packages still
# install under wasm32-wasi. A reactor: no main, the page calls the exports.
set(flags "-Wno-deprecated")
set(CMAKE_C_FLAGS_INIT "${flags}")
set(CMAKE_CXX_FLAGS_INIT "${flags}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -mexec-model=reactor -Wl,--gc-sections")

set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi /usr/include/wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Nothing is shared in WebAssembly: every library is static.
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)
