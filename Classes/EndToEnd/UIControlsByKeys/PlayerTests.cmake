# Keys through the standalone input module: right on frame 4 steps "Slider" to 16; down on frame 6
# moves the selection to "Bar" by its explicit navigation and right on frame 8 steps it to 0.25. A
# tap on frame 10 on the bar's track right of its handle pages it twice (at once and at the end of
# the frame) to 0.75. Down on frame 14 selects "ToggleB", and return on frame 16 turns it on and
# "ToggleA" off; return again on frame 18 cannot switch the group off, which on frame 21 has
# "ToggleB" alone on. A drag up "Tall" from frame 20 fills it to three quarters. Points are in
# picture pixels from the top left: the rows of "Slider", "Bar" and "Flipped" are 128 to 168, 228
# to 268 and 328 to 368 from x 100, "Tall" is rows 168 to 468 at x 600, the toggles rows 458 to 518
# and the buttons rows 608 to 668.
zolva_add_end_to_end_bundle(UIControlsByKeys UIControlsByKeysScripts ZolvaEngineUIAssembly)
add_dependencies(UIControlsByKeysBundle ZolvaEngineUIAssembly)
zolva_add_player_test(PlayerDrivesControlsByKeysAndDrags DATA ${CMAKE_CURRENT_BINARY_DIR}/UIControlsByKeys/Data
  FRAMES 28 ARGS --key 4:right --key 6:down --key 8:right --tap 10:480:248 --key 14:down --key 16:return --key 18:return
                 --drag 20:620:465:620:243:4
  PNG_CHECK
    "330,148=0,255,0"       # the slider filled to 16 of 10 to 20
    "350,148=0,0,255"
    "330,248=0,0,255"       # the bar's handle, a fifth wide, at 0.75
    "380,248=255,255,255"
    "430,248=0,0,255"
    "390,348=0,0,255"       # the flipped slider filled from the right
    "410,348=0,255,0"
    "620,250=0,255,0"       # the tall slider filled from the bottom to 0.75
    "620,235=0,0,255"
    "130,488=255,255,255"   # ToggleA off, ToggleB on
    "230,488=255,0,0"
    "425,638=128,128,128"   # both buttons disabled
    "675,638=128,128,128"
  EXPECT_COUNT "ValueLog: slider 16.00 at frame 5\\.=1" "ValueLog: slider=1"
               "ValueLog: bar 0.25 at frame 9\\.=1" "ValueLog: bar 0.50 at frame 11\\.=1" "ValueLog: bar 0.75 at frame 11\\.=1"
               "ValueLog: bar=3" "ValueLog: toggle A False at frame 17\\.=1" "ValueLog: toggle A True=0"
               "ValueLog: toggle B True at frame 17\\.=1" "ValueLog: toggle B True at frame 19\\.=1" "ValueLog: toggle B False=0"
               "ValueLog: tall 0.75 at frame 25\\.=1" "ValueLog: group on: ToggleB\\.=1"
               Exception=0 "was not found=0" "Internal call .* has no engine function=0"
  EXPECT_OUTPUT "ValueLog: tall 0.01.*ValueLog: tall 0.20.*ValueLog: tall 0.38.*ValueLog: tall 0.57.*ValueLog: tall 0.75")
