# A save killed between writing its temporary file and the rename leaves the old save whole, and
# the next start loads it. Three runs of the save probe over one data folder: save 7 coins; save
# 99 and be killed before the rename; start again.
#   cmake -DPLAYER=<zolva-player> -DDATA=<bundle data folder> -DHOME_DIR=<scratch folder> -P CheckSaveKill.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${HOME_DIR})
file(MAKE_DIRECTORY ${HOME_DIR})

function(run_probe result_var output_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${HOME_DIR} ${ARGN}
    ${PLAYER} --headless --frames 3 --data ${DATA}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_var} "${status}" PARENT_SCOPE)
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

function(find_save path_var)
  file(GLOB_RECURSE found ${HOME_DIR}/*playerdata.txt)
  list(LENGTH found count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one save file under ${HOME_DIR}, found: ${found}")
  endif()
  set(${path_var} "${found}" PARENT_SCOPE)
endfunction()

run_probe(status output ZOLVA_SAVE_PROBE_COINS=7)
if(NOT status EQUAL 0 OR NOT output MATCHES "SaveProbe: saved 7 coins")
  message(FATAL_ERROR "the first save failed (${status}):\n${output}")
endif()
find_save(save)
file(READ ${save} first_save)

run_probe(status output ZOLVA_SAVE_PROBE_COINS=99 ZOLVA_SAVE_PROBE_KILL=1)
if(status EQUAL 0 OR output MATCHES "SaveProbe: saved 99 coins")
  message(FATAL_ERROR "the second run was not killed before the rename (${status}):\n${output}")
endif()
file(READ ${save} after_kill)
if(NOT after_kill STREQUAL first_save)
  message(FATAL_ERROR "the kill changed the save file:\nbefore: ${first_save}\nafter: ${after_kill}")
endif()
if(NOT EXISTS ${save}.tmp)
  message(FATAL_ERROR "the killed save left no temporary file beside ${save}")
endif()

run_probe(status output)
if(NOT status EQUAL 0 OR NOT output MATCHES "SaveProbe: loaded 7 coins")
  message(FATAL_ERROR "the start after the kill did not load the old save (${status}):\n${output}")
endif()
