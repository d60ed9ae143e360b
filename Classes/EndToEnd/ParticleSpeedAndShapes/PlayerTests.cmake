# Frame 30, half a second in. One unit is 76.8 pixels; the origin is pixel (512, 384).
zolva_add_end_to_end_bundle(ParticleSpeedAndShapes "")
zolva_add_player_test(PlayerDrawsParticleSpeedModulesAndShapes DATA ${CMAKE_CURRENT_BINARY_DIR}/ParticleSpeedAndShapes/Data
  FRAMES 31
  PNG_CHECK
    "128,115=255,128,0"     # held to 2 units a second: a unit along at x = -5
    "167,115=64,64,64"
    "70,268=191,0,63"       # a quarter of the speed range: three quarters red
    "128,384=0,0,255"       # the whole range: blue
    "665,115=0,255,0"       # half its start size at half the speed range: a unit across
    "665,84=0,255,0"
    "665,60=64,64,64"
    "627,307=255,0,255"     # turned by 45 degrees: reaching up past its side, off its old corner
    "627,235=255,0,255"
    "677,257=64,64,64"
    "182,568-381,660~255,255,255>=9000"   # the box's particles fill it
    "182,530-381,545~255,255,255<=0"      # and none lie above it
    "410,560-440,670~255,255,255<=0"      # or right of it
    "696,544-788,636~255,255,255>=4500"   # the sphere's fill its middle
    "815,525-830,540~255,255,255<=0"      # but not the corners of its square
    "655,525-670,540~255,255,255<=0")
