# The wall is 0.2 grey plus half the bulb's green, grey alone in the box's shadow, whose outline
# joins the box's front and back faces projected from the bulb: x = -4.8 to -1.7, y = 0.9 to 3.6.
# One unit is 76.8 pixels; the origin is pixel (512, 384).
zolva_add_end_to_end_bundle(PointShadows "")
zolva_add_player_test(PlayerCastsAPointLightsCubeShadow DATA ${CMAKE_CURRENT_BINARY_DIR}/PointShadows/Data
  FRAMES 3
  PNG_CHECK
    "700,500=51,178,51"     # lit by the bulb
    "100,700=51,178,51"
    "250,200=51,51,51"      # in the box's shadow
    "170,150=51,51,51"      # where only the box's front face shadows
    "390,120=51,178,51"     # past the shadow's corners
    "160,320=51,178,51"
    "396,307=255,0,0"       # the box
    "20,384=64,64,64")      # past the wall
