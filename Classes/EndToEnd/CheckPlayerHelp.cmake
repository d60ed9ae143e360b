# Checks that the player's --help lists the same double-dash options as its parser compares
# arguments with: every `strcmp(arg, "--…")` of the source is in the help, and every option the help
# lists is one the source compares with.
#   cmake -DPLAYER=<zolva-player> -DSOURCE=<main.cpp> -P CheckPlayerHelp.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${PLAYER} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zolva-player --help exited with ${status}")
endif()
file(READ "${SOURCE}" source)

string(REGEX MATCHALL "strcmp\\(arg, \"--[a-z-]+\"\\)" parsed "${source}")
list(TRANSFORM parsed REPLACE "strcmp\\(arg, \"(--[a-z-]+)\"\\)" "\\1")
list(REMOVE_DUPLICATES parsed)
# The options a help line names: those at the start of a line indented by two, before any text.
string(REGEX MATCHALL "\n  --[a-z-]+[^\n]*" option_lines "${help}")
set(listed)
foreach(line IN LISTS option_lines)
  string(REGEX MATCHALL "--[a-z-]+" names "${line}")
  list(APPEND listed ${names})
endforeach()
list(REMOVE_DUPLICATES listed)

if(NOT parsed OR NOT listed)
  message(FATAL_ERROR "no options found: parsed '${parsed}', listed '${listed}'")
endif()
set(missing ${parsed})
list(REMOVE_ITEM missing ${listed})
set(unknown ${listed})
list(REMOVE_ITEM unknown ${parsed})
if(missing)
  message(FATAL_ERROR "--help does not list ${missing} (README.md's option table)")
endif()
if(unknown)
  message(FATAL_ERROR "--help lists ${unknown}, which the player does not parse")
endif()
list(JOIN listed ", " listed_text)
message(STATUS "--help lists the options the player parses: ${listed_text}")
