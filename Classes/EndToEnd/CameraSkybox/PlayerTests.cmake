# The left half shows the camera's own sky, drawn on the sphere: straight ahead (0, 0, 1) at the
# half's centre, and near its left and right edges the directions (-0.59, 0, 0.81) and
# (0.59, 0, 0.81) that a 100-degree view of 512 by 768 pixels gives there; upwards greener,
# downwards less green. The right half, its skybox component disabled, shows the scene's six-pass
# sky: red ahead, cyan above, magenta below.
zolva_add_end_to_end_bundle(CameraSkybox "")
zolva_add_player_test(PlayerDrawsACamerasOwnSkybox DATA ${CMAKE_CURRENT_BINARY_DIR}/CameraSkybox/Data FRAMES 2
  PNG_CHECK
    "256,384=128,128,255,3"
    "20,384=52,128,230,3"
    "492,384=203,128,230,3"
    "256,20=128,223,212,3"
    "256,748=128,32,212,3"
    "768,384=255,0,0"
    "768,20=0,255,255"
    "768,748=255,0,255")
