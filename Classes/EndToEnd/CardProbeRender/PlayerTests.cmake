# The GUI texture spans pixels 384 to 640 across and 256 to 512 down, four screen pixels to each of
# the card's; the rest of the screen is the camera's grey. The card keeps x and turns y over: the
# red square (x -1.5, y 2) shows low and left, the green one (1.5, -2) high and right, on the
# probe's blue. At update 30 the red square moves to x 1.5, and the card shows it there, so the
# probe rendered again; the green square goes to layer 0 and leaves the card for the screen, where
# its lower right shows beside the GUI texture (the screen's camera: 76.8 pixels a unit).
zolva_add_end_to_end_bundle(CardProbeRender CardProbeRenderScripts)
zolva_add_player_test(PlayerRendersACardProbeOnItsOwnCamera DATA ${CMAKE_CURRENT_BINARY_DIR}/CardProbeRender/Data FRAMES 40
  EXPECT_COUNT "CardWatcher: Reflection Probes Camera orthographic True size 4 at .0.0, 0.0, 0.3. looking .0.0, 0.0, -1.0. into 64x64=1"
  SHOTS 10 "464,448=255,0,0 560,320=0,255,0 560,448=0,0,255 400,270=0,0,255 624,500=0,0,255 300,384=64,64,64 512,600=64,64,64 680,580=64,64,64"
    38 "560,448=255,0,0 560,320=0,0,255 464,448=0,0,255 300,384=64,64,64 680,580=0,255,0")
