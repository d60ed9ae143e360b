# A car on four wheel colliders dropped onto the ground settles on its springs, its centre
# 0.95 above the ground (wheel radius 0.5, the wheels 0.3 below the chassis and half their 0.3
# of travel), then rolls forward under a constant force, ending near x = 0 with a gap under the
# chassis between its wheels (their sprites stay at the wheels' rest offsets). One unit is 76.8
# pixels; x = 0 is pixel column 512, y = 0 pixel row 538.
zolva_add_end_to_end_bundle(WheelColliders WheelCollidersScripts)
zolva_add_player_test(PlayerRidesACarOnWheelColliders DATA ${CMAKE_CURRENT_BINARY_DIR}/WheelColliders/Data FRAMES 170
  PNG_CHECK
    "512,465=255,255,255"    # the chassis, from y = 0.7 to 1.2
    "512,510=0,0,0"          # the gap under it, between the wheels
    "598,490=255,255,0"      # the front wheel
    "512,560=128,128,128"    # the ground
  EXPECT_COUNT
    "Car: rides at height 0\\.9[4-6], x -?[0-9.]+=1"
    "Car: at x -?[0-9.]+, rolled forward=1")
