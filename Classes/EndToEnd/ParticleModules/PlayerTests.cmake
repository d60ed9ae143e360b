# Each system shows its module on frame 30 (half a second in). One unit is 76.8 pixels; the origin
# is pixel (512, 384). The trails' newest particles are drawn over older ones.
zolva_add_end_to_end_bundle(ParticleModules "")
zolva_add_player_test(PlayerDrawsEachParticleModule DATA ${CMAKE_CURRENT_BINARY_DIR}/ParticleModules/Data
  FRAMES 31
  PNG_CHECK
    "85,77=236,0,19,12"     # the gradient a tenth of its way to blue near its emitter
    "310,77=50,0,205,12"    # and four fifths of the way near its end
    "635,57=64,64,64"       # young particles are small
    "860,57=0,255,0"        # old ones a unit across
    "90,230=255,0,0"        # sheet tiles over a particle's life: red, green, blue, yellow
    "166,230=0,255,0"
    "251,230=0,0,255"
    "328,230=255,255,0"
    "128,384=255,0,255"     # the square turned by 45 degrees reaches up past its side
    "128,311=255,0,255"
    "178,334=64,64,64"      # and leaves its old corner
    "320,346=0,255,255"     # moved up a unit by its velocity
    "320,422=64,64,64"
    "589,538=255,128,0"     # pushed a unit along +x by its force
    "512,538=64,64,64"
    "704,422=255,255,0"     # blown a unit down by the wind
    "704,346=64,64,64"
    "877,561-904,599~255,255,255>=50"   # the cone's particles spread off its axis
    "812,561-838,599~255,255,255>=50"
    "942,561-980,599~255,255,255<=0"    # but not past its sides
    "735,561-773,599~255,255,255<=0")
