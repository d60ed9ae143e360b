# A tap on a 2D collider under an orthographic camera reaches its behaviour's mouse handlers:
# down on the frame of the press, up as a button then up on the next; a tap beside it reaches none.
# Start-up finds the camera class and the engine's entries into it and into the mouse events.
zolva_add_end_to_end_bundle(MouseEvents MouseEventScripts)
zolva_add_player_test(PlayerSendsMouseEventsToScripts DATA ${CMAKE_CURRENT_BINARY_DIR}/MouseEvents/Data FRAMES 8
  ARGS --tap 2:512:384 --tap 5:20:20
  EXPECT_COUNT "MouseEventLogger: Button OnMouseDown received=1" "MouseEventLogger: Button OnMouseUpAsButton received=1" "MouseEventLogger: Button OnMouseUp received=1"
               "Unable to find type \\[ZolvaEngine.dll\\]ZolvaEngine.Camera=0" "Unable to find method Fire=0" "Unable to find method DoSendMouseEvents=0"
  EXPECT_OUTPUT "OnMouseDown received.*OnMouseUpAsButton received.*OnMouseUp received")
