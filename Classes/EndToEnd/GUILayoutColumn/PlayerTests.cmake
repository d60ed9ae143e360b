# The box and the column, 200 wide and as high as its labels and space: "First" on rows 50 to 68,
# the space to 108, "Second" 60 high to 168 (its glyphs on its first line), "Third" to 186, each
# label's black glyphs from the column's left. Leaving the pass on frame 4 through the exit
# exception reports nothing; the tap on frame 6 reaches the pass as a mouse down and is read from
# the queue once. Points are in picture pixels from the top left, as GUI pixels are.
zolva_add_end_to_end_bundle(GUILayoutColumn GUILayoutColumnScripts)
zolva_add_player_test(PlayerLaysOutAnImmediateGUIColumn DATA ${CMAKE_CURRENT_BINARY_DIR}/GUILayoutColumn/Data FRAMES 8
  ARGS --tap 6:500:300
  PNG_CHECK
    "52,52=255,255,255"               # the box
    "348,248=255,255,255"
    "352,150=64,64,64"
    "200,252=64,64,64"
    "598,60=255,255,255"              # the column, 200 wide
    "602,100=64,64,64"
    "500,184=255,255,255"             # down to the last label's end
    "500,190=64,64,64"
    "400,50-440,68~0,0,0>=8"          # First
    "400,70-599,107~0,0,0<=0"         # the space
    "400,108-460,127~0,0,0>=8"        # Second, on its first line
    "400,130-599,167~0,0,0<=0"
    "400,168-440,186~0,0,0>=8"        # Third
  EXPECT_COUNT "Column: line height positive, widths ordered=1" "Column: leaving the pass=1"
               "Column: mouse down in the pass at \\(500.0, 300.0\\)=1"
               "Column: queued MouseDown at \\(500.0, 300.0\\), key False=1"
               Exception=0 "was not found=0" "Internal call .* has no engine function=0")
