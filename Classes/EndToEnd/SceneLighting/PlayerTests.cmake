# Render settings with flat ambient light and linear fog, and two lights whose colours a behaviour
# sets each frame: the lights report the colours set, and the squares whose test shaders draw the
# ambient and fog built-ins show the scene's ambient colour (64, 128, 191) left of the centre and
# its fog colour (255, 0, 128) right of it (two units are 154 pixels). The square above the centre,
# lit by the sun in its forward base pass, shows the colour the behaviour gave the sun in the last
# frame at half intensity (0.75, 0.25, 0.5) × 0.5.
zolva_add_end_to_end_bundle(SceneLighting SceneLightingScripts)
zolva_add_player_test(PlayerSetsUpSceneLighting DATA ${CMAKE_CURRENT_BINARY_DIR}/SceneLighting/Data FRAMES 3
  PNG_CHECK 358,384=64,128,191 666,384=255,0,128 512,192=96,32,64 512,384=0,0,0 10,10=0,0,0
  EXPECT_COUNT "LightAnimator Sun: frame 1 colour RGBA\\(0\\.250, 0\\.750, 0\\.500, 1\\.000\\)=1"
               "LightAnimator Lamp: frame 2 colour RGBA\\(0\\.500, 0\\.500, 0\\.500, 1\\.000\\)=1"
               "LightAnimator Sun: frame 3 colour RGBA\\(0\\.750, 0\\.250, 0\\.500, 1\\.000\\)=1"
               "Unsupported light type=0")
