# Writes the manual page velorn(1) from the built test host's own help, by
# help2man: the command line's summary and options, each command's help
# (`velorn COMMAND --help`) and the exit status, which the help states and
# the page makes a section of its own.
#   -DVELORN=path/to/velorn -DOUTPUT=velorn.1.gz
execute_process(COMMAND ${VELORN} --help OUTPUT_VARIABLE help COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "\nSubcommands:\n(.*)\n\n" found "${help}")
string(REGEX MATCHALL "\n  ([a-z]+) " lines "\n${CMAKE_MATCH_1}")
get_filename_component(folder ${OUTPUT} DIRECTORY)
set(include "[COMMANDS]\n")
foreach(line IN LISTS lines)
  string(STRIP "${line}" command)
  execute_process(COMMAND ${VELORN} ${command} --help OUTPUT_VARIABLE command_help COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\\" "\\e" command_help "${command_help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" command_help "${command_help}")
  string(APPEND include ".SS velorn ${command}\n.nf\n${command_help}.fi\n")
endforeach()
string(APPEND include "[SEE ALSO]
The users' README in the documents folder (/usr/share/doc/velorn/README.md on Debian).
")
file(WRITE ${folder}/velorn.h2m "${include}")

# help2man reads the help through a stand-in that gives the help's "Exit
# status:" as help2man's mark for a section, and the host's own version.
string(REPLACE "\nExit status:\n" "\n*Exit status*\n" help "${help}")
file(WRITE ${folder}/help.txt "${help}")
file(WRITE ${folder}/stand-in/velorn "#!/bin/sh
if [ \"$1\" = --help ]; then cat '${folder}/help.txt'; else exec '${VELORN}' \"$@\"; fi
")
file(CHMOD ${folder}/stand-in/velorn PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
execute_process(COMMAND help2man --no-info --no-discard-stderr --section=1
                  "--name=test host of the Velorn geometry plug-in" --include=${folder}/velorn.h2m
                  --output=${folder}/velorn.1 ${folder}/stand-in/velorn
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND gzip -9nf ${folder}/velorn.1 COMMAND_ERROR_IS_FATAL ANY)
