# The tests' own folders (zolva_add_test_folder_fixtures): with TESTS, removes ROOT and makes the
# home and temporary folders of every test of the list afresh, and notes what the project's names
# already name outside them; without, fails when the tests left anything new there, then removes
# ROOT. It fails only where the suite runs alone: under CI, or with ZOLVA_STRICT_TEST_FOLDERS set;
# elsewhere it reports what it found.
#   cmake -DROOT=<folder> [-DTESTS=<list>] -P TestFolders.cmake
# Outside means the system's temporary folder and the user's data, cache and configuration folders
# (those of the environment CTest runs in): there, what bears the project's names ("zolva…", and
# the realtime-GI tests' "gi-…") must be as the suite found it. The compiler cache is left out.
cmake_minimum_required(VERSION 3.25)

set(snapshot ${ROOT}/outside-before.txt)

function(user_folder out variable fallback)
  if(DEFINED ENV{${variable}} AND NOT "$ENV{${variable}}" STREQUAL "")
    set(${out} "$ENV{${variable}}" PARENT_SCOPE)
  elseif(DEFINED ENV{HOME} AND NOT "$ENV{HOME}" STREQUAL "")
    set(${out} "$ENV{HOME}/${fallback}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# Every path outside the tests' folders that bears the project's names, sorted.
function(outside_entries out)
  set(roots /tmp)
  if(DEFINED ENV{TMPDIR} AND NOT "$ENV{TMPDIR}" STREQUAL "" AND NOT "$ENV{TMPDIR}" STREQUAL "/tmp")
    list(APPEND roots "$ENV{TMPDIR}")
  endif()
  user_folder(data XDG_DATA_HOME .local/share)
  user_folder(cache XDG_CACHE_HOME .cache)
  user_folder(config XDG_CONFIG_HOME .config)
  list(APPEND roots ${data} ${cache} ${config})
  if(DEFINED ENV{HOME} AND NOT "$ENV{HOME}" STREQUAL "")
    list(APPEND roots "$ENV{HOME}")
  endif()
  set(entries)
  foreach(root IN LISTS roots)
    file(GLOB named LIST_DIRECTORIES true "${root}/zolva*" "${root}/gi-*" "${root}/gi143-*")
    foreach(entry IN LISTS named)
      get_filename_component(name ${entry} NAME)
      if(name STREQUAL "zolva-ccache" OR entry MATCHES "^${ROOT}")
        continue()
      endif()
      list(APPEND entries ${entry})
      if(IS_DIRECTORY ${entry} AND NOT IS_SYMLINK ${entry})
        file(GLOB_RECURSE inside LIST_DIRECTORIES true "${entry}/*")
        list(APPEND entries ${inside})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES entries)
  list(SORT entries)
  set(${out} ${entries} PARENT_SCOPE)
endfunction()

if(DEFINED TESTS)
  file(REMOVE_RECURSE ${ROOT})
  foreach(test IN LISTS TESTS)
    file(MAKE_DIRECTORY ${ROOT}/${test}/home ${ROOT}/${test}/tmp)
  endforeach()
  outside_entries(before)
  string(JOIN "\n" text ${before})
  file(WRITE ${snapshot} "${text}")
  return()
endif()

set(left)
if(EXISTS ${snapshot})
  file(STRINGS ${snapshot} before)
  outside_entries(after)
  foreach(entry IN LISTS after)
    if(NOT entry IN_LIST before)
      list(APPEND left ${entry})
    endif()
  endforeach()
endif()
file(REMOVE_RECURSE ${ROOT})
if(left)
  string(JOIN "\n  " listed ${left})
  # Where the suite runs alone (CI, or a run that says so) anything new is the suite's own; on a
  # machine shared with other runs it may be theirs, and is only reported.
  if("$ENV{CI}" STREQUAL "" AND "$ENV{ZOLVA_STRICT_TEST_FOLDERS}" STREQUAL "")
    message(WARNING "New outside the tests' own folders since the suite started (the suite's, or another process's on this machine):\n  ${listed}")
  else()
    message(FATAL_ERROR "The tests left these outside their own folders:\n  ${listed}")
  endif()
endif()
