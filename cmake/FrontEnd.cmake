# The front-end packages (package-lock.json) the viewer's page is built from:
# with VELORN_FETCH on, installed by npm when they are missing and npm is
# there; with it off, npm is never run (a build offline, or from a source
# archive, takes node_modules as it finds it). Without them the host is built
# without its viewer (VELORN_VIEWER off), and `velorn view` says how to get it.
option(VELORN_FETCH "Install the pinned front-end packages with npm (the network) when they are missing" ON)
set(VELORN_THREE ${PROJECT_SOURCE_DIR}/node_modules/three)
set(three_module ${VELORN_THREE}/build/three.module.js)
if(NOT EXISTS ${three_module} AND VELORN_FETCH)
  find_program(VELORN_NPM npm)
  if(VELORN_NPM)
    message(STATUS "Installing the front-end packages: npm ci (-DVELORN_FETCH=OFF never runs it)")
    execute_process(COMMAND ${VELORN_NPM} ci --no-audit --no-fund --loglevel=error
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  endif()
endif()
# The page runs the module in WebAssembly: a native build of the viewer also
# needs Debian's WebAssembly toolchain (cmake/wasm32-wasi.cmake) and esbuild.
set(VELORN_WASM_TOOLS /usr/lib/llvm-22/bin/clang++ /usr/lib/llvm-22/bin/wasm-ld
    /usr/lib/wasm32-wasi/libc.a /usr/lib/wasm32-wasi/libc++.a /usr/lib/wasm32-wasi/libc++abi.a
    /usr/lib/llvm-22/lib/clang/22/lib/wasi/libclang_rt.builtins-wasm32.a /usr/bin/llvm-ar /usr/bin/llvm-ranlib)
set(velorn_wasm_missing)
if(NOT CMAKE_SYSTEM_NAME STREQUAL "WASI")
  foreach(tool ${VELORN_WASM_TOOLS} ${PROJECT_SOURCE_DIR}/node_modules/.bin/esbuild)
    if(NOT EXISTS ${tool})
      list(APPEND velorn_wasm_missing ${tool})
    endif()
  endforeach()
endif()
if(NOT EXISTS ${three_module})
  set(VELORN_VIEWER OFF)
  message(STATUS "Building velorn without its viewer: three.js is not in node_modules "
                 "(run npm ci or scripts/install-deps build, and configure again)")
elseif(velorn_wasm_missing)
  set(VELORN_VIEWER OFF)
  list(JOIN velorn_wasm_missing ", " velorn_wasm_missing)
  message(STATUS "Building velorn without its viewer: no ${velorn_wasm_missing} "
                 "(run scripts/install-deps build, and configure again)")
else()
  set(VELORN_VIEWER ON)
endif()
