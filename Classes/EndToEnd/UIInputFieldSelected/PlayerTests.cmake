# The field, the event system's first selection, starts editing on being selected and opens the
# on-screen keyboard on the next frame; the grey placeholder shows until the text typed on frame
# 6 replaces it, and the tap on the background on frame 9 deselects the field and ends the edit,
# which reports the text. (Submitting needs a field that is selected but not editing, which only
# the keyboard's return key leaves, and headless runs have no key on it.) Points are in picture
# pixels from the top left (y = 768 - screen y): the box is x 200 to 799, rows 334 to 433.
zolva_add_end_to_end_bundle(UIInputFieldSelected UIInputFieldSelectedScripts)
add_dependencies(UIInputFieldSelectedBundle ZolvaEngineUIAssembly)
zolva_add_player_test(PlayerEditsTheFirstSelectedInputField DATA ${CMAKE_CURRENT_BINARY_DIR}/UIInputFieldSelected/Data FRAMES 12
  ARGS --type 6:ZOLVA --tap 9:500:700
  SHOTS 4 "210,350-430,420~128,128,128>=300|210,350-430,420~0,0,0<=0"
  PNG_CHECK
    "210,350-370,420~0,0,0>=300"          # the typed glyphs
    "380,350-430,420~128,128,128<=5"      # and no placeholder where its "here" stood
    "202,336=255,255,255"
  EXPECT_COUNT "SubmitLog: text \"ZOLVA\" at frame 7\\.=1" "SubmitLog: text=1"
               "SubmitLog: edit ended with \"ZOLVA\" at frame 10\\.=1"
               Exception=0 "was not found=0" "Internal call .* has no engine function=0")
