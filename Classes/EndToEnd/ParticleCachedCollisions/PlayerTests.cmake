# All ten particles of each system rest on their block's top at y = -0.5 (pixel row 422), none
# below it, and the medium system and its block are each told of the collisions. One unit is
# 76.8 pixels; the origin is pixel (512, 384).
zolva_add_end_to_end_bundle(ParticleCachedCollisions ParticleCachedCollisionsScripts)
zolva_add_player_test(PlayerCollidesParticlesThroughThePlaneCache DATA ${CMAKE_CURRENT_BINARY_DIR}/ParticleCachedCollisions/Data
  FRAMES 92
  PNG_CHECK
    "196,422=255,128,0"                 # MediumRain's line of particles on LeftBlock
    "276,422=255,128,0"
    "380,422=255,128,0"
    "742,422=255,128,0"                 # LowRain's on RightBlock
    "150,445-420,540~255,128,0<=0"      # none fell through either block
    "700,445-790,540~255,128,0<=0"
    "281,390=64,64,64"
  EXPECT_COUNT "CollisionLog: MediumRain first hit with LeftBlock=1" "CollisionLog: LeftBlock first hit with MediumRain=1"
               "CollisionLog: MediumRain told on some frames=1" "CollisionLog: LeftBlock told on some frames=1"
               Exception=0 "was not found=0")
