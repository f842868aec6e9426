# The front-end packages (package-lock.json) the viewer's page is built from:
# installed by npm when they are missing and npm is there. Without them the
# host is built without its viewer (VELORN_VIEWER off), and `velorn view` says
# how to get it.
set(VELORN_THREE ${PROJECT_SOURCE_DIR}/node_modules/three)
set(three_module ${VELORN_THREE}/build/three.module.js)
if(NOT EXISTS ${three_module})
  find_program(VELORN_NPM npm)
  if(VELORN_NPM)
    message(STATUS "Installing the front-end packages: npm ci")
    execute_process(COMMAND ${VELORN_NPM} ci --no-audit --no-fund --loglevel=error
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  endif()
endif()
if(EXISTS ${three_module})
  set(VELORN_VIEWER ON)
else()
  set(VELORN_VIEWER OFF)
  message(STATUS "Building velorn without its viewer: three.js is not in node_modules "
                 "(install npm, or run scripts/install-deps build, and configure again)")
endif()
