# The submit key on frame 3 reaches the selected field through the standalone input module, which
# opens the on-screen keyboard on the next frame; the grey placeholder shows until the text typed
# on frame 6 replaces it, and the tap on the background on frame 9 deselects the field and ends
# the edit, which reports the text. Points are in picture pixels from the top left (y = 768 -
# screen y): the box is x 200 to 799, rows 334 to 433.
zolva_add_end_to_end_bundle(UIInputFieldSubmit UIInputFieldSubmitScripts)
add_dependencies(UIInputFieldSubmitBundle ZolvaEngineUIAssembly)
zolva_add_player_test(PlayerOpensAnInputFieldBySubmit DATA ${CMAKE_CURRENT_BINARY_DIR}/UIInputFieldSubmit/Data FRAMES 12
  ARGS --key 3:return --type 6:ZOLVA --tap 9:500:700
  SHOTS 4 "210,350-430,420~128,128,128>=300|210,350-430,420~0,0,0<=0"
  PNG_CHECK
    "210,350-370,420~0,0,0>=300"          # the typed glyphs
    "380,350-430,420~128,128,128<=5"      # and no placeholder where its "here" stood
    "202,336=255,255,255"
  EXPECT_COUNT "SubmitLog: text \"ZOLVA\" at frame 7\\.=1" "SubmitLog: text=1"
               "SubmitLog: edit ended with \"ZOLVA\" at frame 10\\.=1"
               Exception=0 "was not found=0" "Internal call .* has no engine function=0")
