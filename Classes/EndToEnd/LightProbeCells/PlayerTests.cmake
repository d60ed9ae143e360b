# Each quad shows the blend of the probes of the cell it is in: the four of an inner cell, or the
# three of the hull face of an outer cell, weighted by where the face moved out along the hull
# rays meets the quad; the colours are those weights worked out for each quad's position, the
# probe lighting converted to gamma. One unit is 76.8 pixels; the origin is pixel (512, 384).
zolva_add_end_to_end_bundle(LightProbeCells "")
zolva_add_player_test(PlayerLightsObjectsInAndAroundLightProbes DATA ${CMAKE_CURRENT_BINARY_DIR}/LightProbeCells/Data
  FRAMES 2
  PNG_CHECK
    "512,384=55,55,73,3"     # Lower: red, green, blue and black
    "550,269=42,79,173,3"    # Upper: red, green, blue and white
    "512,691=96,96,0,3"      # Below: red and green, the black probe's share dark
    "128,307=111,0,82,3"     # Left
    "896,307=0,111,82,3"     # Right
    "128,691=165,22,0,3"     # FarLeft
    "973,730=18,170,0,3"     # FarRight
    "397,115=52,0,136,3"     # Top
    "704,499=78,207,83,3"    # FrontRight
    "282,499=199,76,91,3"    # FrontLeft
    "300,600=64,64,64")
