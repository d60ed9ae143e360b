# In a window, the field the event system selects first edits through the keyboard; the typed
# "ZOLVA" and the keyboard's Return end the edit while the field stays selected, so the next Return
# reaches the game as the submit key: the standalone module submits the field, which was not
# editing, and its editing begins again.
zolva_add_end_to_end_bundle(UIInputFieldSubmit UIInputFieldSubmitScripts ZolvaEngineUIAssembly)
add_dependencies(UIInputFieldSubmitBundle ZolvaEngineUIAssembly)
if(ZOLVA_XVFB_RUN)
  string(JOIN "|" submit_window_command ${ZOLVA_XVFB_RUN} -a -s "-screen 0 1024x768x24 -noreset"
         sh ${CMAKE_CURRENT_SOURCE_DIR}/EndToEnd/UIInputFieldSubmit/keys-in-window.sh $<TARGET_FILE:zolva-player>
         ${CMAKE_CURRENT_BINARY_DIR}/UIInputFieldSubmit/Data 360)
  add_test(NAME PlayerSubmitsASelectedInputFieldInAWindow COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${submit_window_command}" -DEXPECT_EXIT=0
           "-DEXPECT_COUNT=SubmitWatch: editing began=2|SubmitWatch: submitted while not editing=1|SubmitWatch: submitted while editing=0|Exception=0|was not found=0"
           "-DEXPECT_OUTPUT=SubmitWatch: editing began.*SubmitLog: edit ended with \"ZOLVA\".*SubmitWatch: editing ended.*SubmitWatch: submitted while not editing.*SubmitWatch: editing began"
           -P ${CMAKE_CURRENT_SOURCE_DIR}/EndToEnd/CheckRun.cmake)
  set_tests_properties(PlayerSubmitsASelectedInputFieldInAWindow PROPERTIES TIMEOUT 120 ENVIRONMENT "LP_NUM_THREADS=0")
endif()
