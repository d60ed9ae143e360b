# Frame 4: "Selected" highlighted (its face 40 up), "Plain" normal, "Off" disabled (40 down). A
# press held on "Plain" from frame 6 shows it pressed (20 up) on frame 9 and takes the selection,
# so "Selected" turns normal; after the release it is highlighted. Points are in picture pixels
# from the top left (y = 768 - screen y): the buttons are rows 368 to 468 from x 100, 400 and
# 700; a face is x 50 to 100 in its button and rows 398 to 438 at its place.
zolva_add_end_to_end_bundle(UIAnimatedButtons "")
add_dependencies(UIAnimatedButtonsBundle ZolvaEngineUIAssembly)
zolva_add_player_test(PlayerAnimatesButtonLooksByTriggers DATA ${CMAKE_CURRENT_BINARY_DIR}/UIAnimatedButtons/Data FRAMES 14
  ARGS --drag 6:420:380:421:380:4
  SHOTS 4 "175,378=255,255,0|175,430=0,0,255|475,430=255,255,0|475,378=0,0,255|775,472=255,255,0"
        9 "475,385=255,255,0|475,430=0,0,255|475,365=64,64,64|175,430=255,255,0|175,365=64,64,64"
  PNG_CHECK
    "475,365=255,255,0"     # Plain highlighted once selected
    "475,430=0,0,255"
    "175,430=255,255,0"     # Selected back at its place
    "775,472=255,255,0"     # Off still disabled
  EXPECT_COUNT Exception=0 "was not found=0")
