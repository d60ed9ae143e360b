# The wall is white: 0.2 ambient, half the sun's light and 0.3 of the lamp's blue, each light's
# share dropped in its shadows; the boxes are flat red. One unit is 76.8 pixels; the origin is
# pixel (512, 384).
zolva_add_end_to_end_bundle(MeshShadows "")
zolva_add_player_test(PlayerCastsShadowsFromMeshes DATA ${CMAKE_CURRENT_BINARY_DIR}/MeshShadows/Data
  FRAMES 3
  PNG_CHECK
    "800,200=178,178,255"   # lit by both lights
    "480,300=51,51,127"     # in the sun's shadow of "High", still lit by the lamp
    "836,500=51,51,127"     # in the sun's shadow of "Low"
    "600,600=178,178,178"   # in the lamp's shadow of "Low", still lit by the sun
    "700,620=178,178,178"
    "292,200=178,178,178"   # in the lamp's shadow of "High"
    "760,600=178,178,255"   # past the lamp's shadow of "Low"
    "100,100=178,178,178"   # outside the lamp's cone
    "358,307=255,0,0"       # the boxes
    "704,499=255,0,0"
    "20,384=64,64,64")      # past the wall
