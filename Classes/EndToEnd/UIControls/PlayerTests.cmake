# The UI library's slider and toggle on an overlay canvas, changed by taps through the touch input
# module. The tap at screen x 400 on the slider's track (x 100 to 500) sets its value to 0.75, so
# the green fill reaches x 400 and the blue track shows beyond; the tap on the toggle turns it
# off and its red checkmark goes. Points are in picture pixels from the top left (y = 768 - screen
# y): the track is rows 248 to 288, the toggle x 600 to 660, rows 238 to 298.
zolva_add_end_to_end_bundle(UIControls UIControlsScripts)
add_dependencies(UIControlsBundle ZolvaEngineUIAssembly)
zolva_add_player_test(PlayerChangesUIControlsByTaps DATA ${CMAKE_CURRENT_BINARY_DIR}/UIControls/Data FRAMES 8
  ARGS --tap 2:400:268 --tap 4:630:268
  PNG_CHECK
    "102,268=0,255,0"          # the fill from the track's left end
    "390,268=0,255,0"          # up to the tapped value
    "410,268=0,0,255"          # the track beyond it
    "497,268=0,0,255"
    "630,268=255,255,255"      # the toggle's centre, its checkmark gone
    "603,268=255,255,255"
    "90,268=64,64,64"          # left of the slider
    "630,230=64,64,64"         # above the toggle
  EXPECT_COUNT "ControlLog: slider 0.75=1" "ControlLog: toggle False=1" "ControlLog: toggle True=0"
               Exception=0 "was not found=0" "Internal call .* has no engine function=0"
  EXPECT_OUTPUT "ControlLog: slider 0.75.*ControlLog: toggle False")
