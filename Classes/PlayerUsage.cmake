# Writes the player's --help text from the README's two tables, its options and its environment
# variables, so that the page and the program list the same ones.
#   cmake -DREADME=<README.md> -DOUTPUT=<PlayerUsage.inc> -P PlayerUsage.cmake
# Each table sits between "<!-- player-options -->" (or "player-environment") and its closing
# "<!-- /…-->" marker; a row is "| name | what it does | link |". The output defines
# kPlayerUsageText, the text after the usage line.
cmake_minimum_required(VERSION 3.25)

file(READ "${README}" readme)
# Stands for the text's own semicolons while its lines are a list.
string(ASCII 31 semicolon_mark)

# Markdown to plain text: links keep their text, code spans lose their backticks.
function(plain_text text out)
  string(REGEX REPLACE "\\[([^]]*)\\]\\([^)]*\\)" "\\1" text "${text}")
  string(REPLACE "`" "" text "${text}")
  string(STRIP "${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The words of text in lines of at most 76 columns, each indented by six spaces.
function(wrapped text out)
  string(REGEX REPLACE " +" ";" words "${text}")
  set(result "")
  set(line "")
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(line STREQUAL "")
      set(line "${word}")
    elseif(length GREATER 70)
      string(APPEND result "      ${line}\n")
      set(line "${word}")
    else()
      string(APPEND line " ${word}")
    endif()
  endforeach()
  if(NOT line STREQUAL "")
    string(APPEND result "      ${line}\n")
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

function(table_text marker title out)
  string(FIND "${readme}" "<!-- ${marker} -->" begin)
  string(FIND "${readme}" "<!-- /${marker} -->" end)
  if(begin EQUAL -1 OR end EQUAL -1 OR end LESS begin)
    message(FATAL_ERROR "${README}: no table between <!-- ${marker} --> and <!-- /${marker} -->")
  endif()
  math(EXPR length "${end} - ${begin}")
  string(SUBSTRING "${readme}" ${begin} ${length} table)
  # One list element per line.
  string(REPLACE ";" "${semicolon_mark}" table "${table}")
  string(REPLACE "\n" ";" lines "${table}")
  set(result "${title}\n")
  set(rows 0)
  foreach(line IN LISTS lines)
    # Rows only: the header row and the separator row are skipped.
    if(NOT line MATCHES "^\\| *`")
      continue()
    endif()
    string(REGEX MATCH "^\\|([^|]*)\\|([^|]*)\\|([^|]*)\\|$" row "${line}")
    if(NOT row)
      message(FATAL_ERROR "${README}: a ${marker} row needs three cells: ${line}")
    endif()
    plain_text("${CMAKE_MATCH_1}" name)
    plain_text("${CMAKE_MATCH_2}" what)
    string(REGEX MATCH "\\(([^)]*)\\)" link "${CMAKE_MATCH_3}")
    # A link to the player's own source adds nothing to its help.
    if(link AND NOT CMAKE_MATCH_1 STREQUAL "Classes/main.cpp")
      string(APPEND what " See ${CMAKE_MATCH_1}.")
    endif()
    wrapped("${what}" lines_of_what)
    string(APPEND result "  ${name}\n${lines_of_what}")
    math(EXPR rows "${rows} + 1")
  endforeach()
  if(rows EQUAL 0)
    message(FATAL_ERROR "${README}: the ${marker} table has no rows")
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

table_text(player-options "Options:" options)
table_text(player-environment "Environment variables:" environment)
set(text "\n${options}\n${environment}")
string(REPLACE "${semicolon_mark}" ";" text "${text}")
if(text MATCHES "\\)zolva\"")
  message(FATAL_ERROR "${README}: the tables may not hold )zolva\"")
endif()
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "// Written by Classes/PlayerUsage.cmake from README.md.\nconst char kPlayerUsageText[] = R\"zolva(@text@)zolva\";\n" @ONLY)
