# The skin's wrapping label takes the height its words need at the width the layout gives it: in
# the column 200 wide they wrap to three lines of 18 pixels (rows 50 to 103), in the one 400 wide
# to two (rows 50 to 85), and held to 30 high they show the first line and the clipped top of the
# second; each "End" follows 20 pixels below. The label's white is its rect. Points are in picture
# pixels from the top left, as GUI pixels are.
zolva_add_end_to_end_bundle(GUIWordWrap GUIWordWrapScripts)
zolva_add_player_test(PlayerWrapsAnImmediateGUILabelToItsWidth DATA ${CMAKE_CURRENT_BINARY_DIR}/GUIWordWrap/Data FRAMES 4
  PNG_CHECK
    "248,102=255,255,255"             # the narrow label, three lines high
    "248,105=64,64,64"
    "50,50-249,67~0,0,0>=40"          # its lines
    "50,68-249,85~0,0,0>=40"
    "50,86-110,103~0,0,0>=15"         # "twelve"
    "120,86-249,103~0,0,0<=0"
    "50,104-249,123~0,0,0<=0"         # the space
    "50,124-90,141~0,0,0>=8"          # End
    "248,143=64,64,64"
    "798,84=255,255,255"              # the wide label, two lines high
    "798,87=64,64,64"
    "400,50-799,67~0,0,0>=60"
    "400,68-460,85~0,0,0>=15"         # "twelve" alone on its second line
    "470,68-799,85~0,0,0<=0"
    "400,86-799,105~0,0,0<=0"
    "400,106-440,123~0,0,0>=8"        # End
    "248,428=255,255,255"             # the held label, 30 high
    "248,431=64,64,64"
    "50,400-249,417~0,0,0>=40"
    "50,430-249,449~0,0,0<=0"         # nothing drawn below its rect
    "50,450-90,467~0,0,0>=8"          # End
    "600,300=64,64,64"
  EXPECT_COUNT "Wrapper: narrow label 200 by 54, lines 18 high=1" "Wrapper: wide label 400 by 36, lines 18 high=1"
               "Wrapper: held label 200 by 30, lines 18 high=1"
               Exception=0 "was not found=0" "Internal call .* has no engine function=0")
