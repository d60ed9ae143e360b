# Billboards drawn as one batch that face the camera as a behaviour turns it: at frame 1 (the
# camera turned 4 degrees) the row ahead shows five billboards, the middle one 1.5 times as wide
# (its object is scaled); at frame 46 the camera faces +x and the row there shows five billboards
# of full width (billboards that kept facing +z would be seen edge-on), evenly spaced at the
# positions the projection gives, and the lone magenta bush above them, drawn on its own.
zolva_add_end_to_end_bundle(Billboards BillboardsScripts)
zolva_add_player_test(PlayerTurnsBillboardsToTheCamera DATA ${CMAKE_CURRENT_BINARY_DIR}/Billboards/Data FRAMES 47
  EXPECT_COUNT "CameraTurner: turned 90 degrees=1"
  SHOTS 1 "207,384=0,255,0|273,384=0,0,0|338,384=0,255,0|392,384=0,0,0|412,384=0,255,0|520,384=0,255,0|650,384=0,0,0|709,384=0,255,0|512,250=0,0,0|512,500=0,0,0"
    46 "263,384=0,255,0|325,384=0,0,0|387,384=0,255,0|450,384=0,0,0|512,384=0,255,0|575,384=0,0,0|637,384=0,255,0|761,384=0,255,0|512,280=0,0,0|512,480=0,0,0|512,238=255,0,255|530,238=255,0,255|512,205=0,0,0")
