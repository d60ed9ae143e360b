# The UI library's colour tweens through graphics' cross-fades, on the scene's stopped clock: the
# tweens on unscaled time reach their ends (all channels, alpha only, colour only), the one on
# scaled time stays at its start, a tween of no duration ends at once, a running tween replaced
# by a new one stops where it is, and a tween on an inactive object ends at once. A drawn colour
# is the image's colour times its renderer's tweened one. Points are in
# picture pixels from the top left (y = 768 - screen y): the row of images is rows 168 to 268,
# the inactive image rows 468 to 568.
zolva_add_end_to_end_bundle(UITweens UITweensScripts ZolvaEngineUIAssembly)
add_dependencies(UITweensBundle ZolvaEngineUIAssembly)
zolva_add_player_test(PlayerRunsUIColourTweens DATA ${CMAKE_CURRENT_BINARY_DIR}/UITweens/Data FRAMES 160
  PNG_CHECK
    "100,218=0,0,255"       # white to blue
    "250,218=64,64,64"      # faded out: the background shows
    "400,218=0,128,0"       # green times half grey, alpha kept
    "550,218=255,0,0"       # scaled time stands still: still red
    "700,218=255,235,4"     # the engine's yellow at once
    "850,218=255,0,255"     # the replacing tween's magenta
    "100,518=0,255,255"     # cyan, given while inactive
    "100,300=64,64,64"
  EXPECT_COUNT "TweenDriver: instant at once \\(1.00, 0.92, 0.02, 1.00\\)=1"
               "TweenDriver: inactive at once \\(0.00, 1.00, 1.00, 1.00\\)=1"
               "TweenDriver: all blue after several steps, monotonic True=1"
               "TweenDriver: scaled \\(1.00, 1.00, 1.00, 1.00\\)=1"
               Exception=0 "was not found=0" "Internal call .* has no engine function=0")
