# The standalone input module on an overlay canvas, driven by keys and the mouse the touches stand
# in for: "First" is selected on frame 2; the down key on frame 4 moves the selection to "Second"
# (frame 6), the return key on frame 8 submits it, and a tap on "Third" on frame 12 clicks it and
# selects it (frame 15). Selected buttons are yellow, the others white. Points are in picture
# pixels from the top left: "First" rows 188 to 268, "Second" and "Third" rows 338 to 418.
zolva_add_end_to_end_bundle(UIStandaloneInput UIStandaloneInputScripts)
add_dependencies(UIStandaloneInputBundle ZolvaEngineUIAssembly)
set(standalone_data ${CMAKE_CURRENT_BINARY_DIR}/UIStandaloneInput/Data)
zolva_add_player_test(PlayerDrivesTheStandaloneInputModuleByKeysAndMouse DATA ${standalone_data}
  FRAMES 16 ARGS --key 4:down --key 8:return --tap 12:700:378
  SHOTS 2 "200,228=255,255,0|200,378=255,255,255|700,378=255,255,255|450,378=64,64,64"
        6 "200,228=255,255,255|200,378=255,255,0|700,378=255,255,255"
        15 "200,228=255,255,255|200,378=255,255,255|700,378=255,255,0"
  EXPECT_COUNT "ClickLog: Second clicked=1" "ClickLog: Third clicked=1" "ClickLog: First clicked=0" Exception=0
  EXPECT_OUTPUT "ClickLog: Second clicked at frame 9.*ClickLog: Third clicked at frame 14")
# A key needs its frame and a name; a name the input manager does not know fails the run.
foreach(bad_key "down" ":down" "4:" "-1:down" "4x:down")
  string(MAKE_C_IDENTIFIER "${bad_key}" bad_key_name)
  zolva_add_player_test(PlayerRefusesABadKey${bad_key_name} DATA ${standalone_data} FRAMES 1
    ARGS --key ${bad_key}
    EXIT 2 EXPECT_OUTPUT "--key needs FRAME:NAME")
endforeach()
zolva_add_player_test(PlayerFailsOnAnUnknownKey DATA ${standalone_data} FRAMES 2
  ARGS --key 1:nokey
  EXIT 1 EXPECT_OUTPUT "--key names no key the input manager knows: \"nokey\"")
