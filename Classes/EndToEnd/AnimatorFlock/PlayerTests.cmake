# Forty walkers on one controller go from Idle (the body on its walker, red) to Raised on the
# trigger Go, set on all of them in frame 20's Update, over a fixed 0.25 s: 15 frames at 60 a
# second. Every body rises to y = k/15 in frame 20 + k and turns blue once Raised weighs more
# (k = 8). Forty animators make each pass's job group larger than the job queue gives a record
# per job, so the workers and the main thread claim the animators' jobs from ranges. Screenshots
# count frames from 0: shots 9 and 39 are the scripts' frames 10 and 40.
zolva_add_end_to_end_bundle(AnimatorFlock AnimatorFlockScripts)
zolva_add_player_test(PlayerMovesFortyAnimatorsOnATrigger DATA ${CMAKE_CURRENT_BINARY_DIR}/AnimatorFlock/Data FRAMES 60
  EXPECT_COUNT "Flock: frame [0-9]+ of 40 y 0\\.000 to 0\\.000 red 40 blue 0=20" "Flock: frame 21 of 40 y 0\\.067 to 0\\.067 red 40 blue 0=1"
    "Flock: frame 27 of 40 y 0\\.467 to 0\\.467 red 40 blue 0=1" "Flock: frame 28 of 40 y 0\\.533 to 0\\.533 red 0 blue 40=1"
    "Flock: frame 34 of 40 y 0\\.933 to 0\\.933 red 0 blue 40=1" "Flock: frame [0-9]+ of 40 y 1\\.000 to 1\\.000 red 0 blue 40=26"
    "Flock: frame=60" "Exception=0"
  EXPECT_OUTPUT "frame 20 of 40 y 0\\.000.*frame 21 of 40 y 0\\.067.*frame 35 of 40 y 1\\.000"
  SHOTS 9 "109,77=255,0,0|915,691=255,0,0|512,384=0,0,0|109,154=0,0,0"
    39 "109,154=0,0,255|915,614=0,0,255|109,230=0,0,0|915,691=0,0,0|512,384=0,0,0")
