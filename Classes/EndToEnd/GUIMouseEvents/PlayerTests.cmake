# A tap on a GUI element reaches its behaviour's mouse handlers through the GUI layer of the camera
# it lies under: down on the frame of the press, up as a button then up on the next. The camera
# above, without a GUI layer, leaves the hit to it; a tap beside both elements reaches neither.
# Points are in picture pixels from the top left.
zolva_add_end_to_end_bundle(GUIMouseEvents GUIMouseEventScripts)
zolva_add_player_test(PlayerSendsMouseEventsToGUIElements DATA ${CMAKE_CURRENT_BINARY_DIR}/GUIMouseEvents/Data FRAMES 11
  ARGS --tap 2:256:384 --tap 5:560:204 --tap 8:800:600
  EXPECT_COUNT "GUIMouseLogger: Badge OnMouseDown received=1" "GUIMouseLogger: Badge OnMouseUpAsButton received=1"
               "GUIMouseLogger: Badge OnMouseUp received=1"
               "GUIMouseLogger: Caption OnMouseDown received=1" "GUIMouseLogger: Caption OnMouseUpAsButton received=1"
               "GUIMouseLogger: Caption OnMouseUp received=1"
  EXPECT_OUTPUT "Badge OnMouseDown received.*Badge OnMouseUpAsButton received.*Badge OnMouseUp received"
                "Caption OnMouseDown received.*Caption OnMouseUpAsButton received.*Caption OnMouseUp received")
