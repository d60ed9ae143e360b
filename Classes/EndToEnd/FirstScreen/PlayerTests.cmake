# The first screen's bundle: the game's sources with a test scene of logging behaviours and two
# buttons alone in the build, made again whenever the game's bundle is.
set(first_screen_assets ${CMAKE_CURRENT_BINARY_DIR}/FirstScreen/Assets)
set(first_screen_data ${CMAKE_CURRENT_BINARY_DIR}/FirstScreen/Data)
add_custom_command(
  OUTPUT ${first_screen_data}/mainData
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/Game/Assets -DSCENE=${CMAKE_CURRENT_LIST_DIR}/first.scene
    -DOUT=${first_screen_assets} -P ${CMAKE_CURRENT_LIST_DIR}/MakeAssets.cmake
  COMMAND ${ZOLVA_TOOL_LAUNCHER} $<TARGET_FILE:zolva-bundle-builder> --assets ${first_screen_assets} --managed ${ZOLVA_MANAGED_OUTPUT_DIR} --out ${first_screen_data}
  DEPENDS zolva-bundle-builder ${CMAKE_CURRENT_LIST_DIR}/MakeAssets.cmake ${CMAKE_CURRENT_LIST_DIR}/first.scene ${CMAKE_BINARY_DIR}/Bundle/Data/mainData
  COMMENT "Building the first screen's end-to-end bundle"
  VERBATIM)
add_custom_target(FirstScreenBundle ALL DEPENDS ${first_screen_data}/mainData)
add_dependencies(FirstScreenBundle ZolvaBundle)
zolva_add_player_test(PlayerRunsFirstScene DATA ${first_screen_data} FRAMES 3
  EXPECT_COUNT "LifecycleLogger: Awake from the first scene=1" "LifecycleLogger: OnEnable=1" "LifecycleLogger: Start=1" "LifecycleLogger: Update [0-9]+=3"
  EXPECT_OUTPUT "LifecycleLogger: Awake.*LifecycleLogger: OnEnable.*LifecycleLogger: Start.*Update 1.*Update 2.*Update 3")
# A scripted tap reaches scripts as a touch that begins and ends, and as the emulated mouse
# press, in screen coordinates (origin at the bottom left of the 768x1024 surface).
zolva_add_player_test(PlayerTapReachesScripts DATA ${first_screen_data} FRAMES 4 ARGS --tap 2:100:200
  EXPECT_COUNT "TouchLogger: frame [0-9]+ finger 0 Began at 100,824=1" "TouchLogger: mouse down at 100,824=1" "TouchLogger: frame [0-9]+ finger 0 Ended at 100,824=1" "FirstScreen: play pressed=0"
  EXPECT_OUTPUT "Began at 100,824.*Ended at 100,824")
# The first screen: a tap on its centred button (x 224 to 544, y 452 to 572) clicks it, and its
# persistent call logs once; the tap above (PlayerTapReachesScripts) lands outside and logs
# nothing. The button's colour (51, 153, 255) may carry part of its highlight (x 0.96, down to
# 245) once the press has selected it, so its points allow 10; outside it the surface stays as
# cleared. The button's white label "Play", centred in the engine's font at 64 pixels, shows
# some 1,200 glyph pixels around the centre (the upright of its "P" at x 330), and the tap on it
# still reaches the button.
zolva_add_player_test(PlayerPressesTheFirstScreensButton DATA ${first_screen_data} FRAMES 12 ARGS --tap 4:384:512
  PNG_SIZE 768x1024
  PNG_CHECK 384,512=51,153,255,10 230,460=51,153,255,10 538,566=51,153,255,10 384,440=0,0,0 210,512=0,0,0 100,100=0,0,0
            304,472-464,552~255,255,255>=800 330,500=255,255,255
  EXPECT_COUNT "FirstScreen: play pressed=1" "FirstScreen: more pressed=0" Exception=0)
# The canvas scaler draws the screen's 384 x 512 reference units at factor 2, and its vertical
# group stacks "Play" (y 452 to 572) over "More" (y 612 to 732, colour 255, 153, 51) with 40
# pixels between them: a tap on "More" logs its own line only, and both buttons show where the
# layout puts them, with the gap and the group's sides cleared.
zolva_add_player_test(PlayerPressesTheFirstScreensSecondButton DATA ${first_screen_data} FRAMES 12 ARGS --tap 4:384:672
  PNG_SIZE 768x1024
  PNG_CHECK 384,672=255,153,51,10 230,618=255,153,51,10 538,726=255,153,51,10 384,512=51,153,255 230,460=51,153,255
            384,592=0,0,0 384,740=0,0,0 218,672=0,0,0 550,672=0,0,0
  EXPECT_COUNT "FirstScreen: more pressed=1" "FirstScreen: play pressed=0" Exception=0)
zolva_add_player_test(PlayerScreenshotOfFirstScene DATA ${first_screen_data} FRAMES 3 SCREENSHOT PNG_SIZE 768x1024)
# The same sources built for Metal first (then OpenGL ES 3) run on the Metal device: both buttons
# in their own colours, "Play" in white and the rest cleared, as on OpenGL ES and with the same
# pixels (no tap: a pressed button's tint follows the wall clock). Four frames: the frame that turns
# the surface to portrait presents nothing on Metal, so its first portrait frame is the fourth.
set(first_screen_metal_assets ${CMAKE_CURRENT_BINARY_DIR}/FirstScreenMetal/Assets)
set(first_screen_metal_data ${CMAKE_CURRENT_BINARY_DIR}/FirstScreenMetal/Data)
add_custom_command(
  OUTPUT ${first_screen_metal_data}/mainData
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/Game/Assets -DSCENE=${CMAKE_CURRENT_LIST_DIR}/first.scene
    -DOUT=${first_screen_metal_assets} "-DAPIS=16, 11" -P ${CMAKE_CURRENT_LIST_DIR}/MakeAssets.cmake
  COMMAND ${ZOLVA_TOOL_LAUNCHER} $<TARGET_FILE:zolva-bundle-builder> --assets ${first_screen_metal_assets} --managed ${ZOLVA_MANAGED_OUTPUT_DIR} --out ${first_screen_metal_data}
  DEPENDS zolva-bundle-builder ${CMAKE_CURRENT_LIST_DIR}/MakeAssets.cmake ${CMAKE_CURRENT_LIST_DIR}/first.scene ${CMAKE_BINARY_DIR}/Bundle/Data/mainData
  COMMENT "Building the first screen's Metal end-to-end bundle"
  VERBATIM)
add_custom_target(FirstScreenMetalBundle ALL DEPENDS ${first_screen_metal_data}/mainData)
add_dependencies(FirstScreenMetalBundle ZolvaBundle)
zolva_add_player_test(PlayerDrawsTheFirstScreenOnTheMetalDevice DATA ${first_screen_metal_data} FRAMES 4
  PNG_SIZE 768x1024
  PNG_CHECK 384,512=51,153,255 230,460=51,153,255 538,566=51,153,255 384,672=255,153,51 230,618=255,153,51
            538,726=255,153,51 384,440=0,0,0 210,512=0,0,0 100,100=0,0,0 384,592=0,0,0 384,740=0,0,0
            304,472-464,552~255,255,255>=800 330,500=255,255,255
  EXPECT_COUNT "Initializing Metal device caps=1" "Metal: Error=0" "Shader Unsupported=0" Exception=0)
zolva_add_alike_runs_test(PlayerDrawsTheFirstScreenAlikeOnMetalAndOpenGLES
  FIRST --frames 4 --data ${first_screen_data} SECOND --frames 4 --data ${first_screen_metal_data} TOLERANCE 1)
# --data names the data folder itself, whatever it is called.
zolva_add_player_test(PlayerRunsFromRenamedDataFolder DATA ${CMAKE_CURRENT_BINARY_DIR}/renamed/MyGame FRAMES 1
  COPY_FROM ${first_screen_data}
  EXPECT_COUNT "LifecycleLogger: Awake from the first scene=1")
# The first screen's probe asks the native bridge for the language and the products at start: the
# device language is LANGUAGE's first entry, else LANG's language alone, so a US English locale
# gets the default table and German (chosen or the locale's) the other one through the
# "language" message; the store stand-in's 25 products reach the shop object; each within a few
# frames. Each case is an environment, then the language line's default flag and Play text.
set(bridge_language_cases
  "German:-u|LANGUAGE|LANG=de_DE.UTF-8:False:tippen zum spielen"
  "English:-u|LANGUAGE|LANG=en_US.UTF-8:True:tap to play"
  "ChosenGerman:LANGUAGE=de|LANG=en_US.UTF-8:False:tippen zum spielen")
foreach(bridge_case IN LISTS bridge_language_cases)
  string(REPLACE ":" ";" bridge_case "${bridge_case}")
  list(GET bridge_case 0 bridge_name)
  list(GET bridge_case 1 bridge_environment)
  list(GET bridge_case 2 bridge_default)
  list(GET bridge_case 3 bridge_play)
  string(REPLACE "|" ";" bridge_environment "${bridge_environment}")
  zolva_add_player_test(PlayerBridgeDeliversLanguageAndProducts${bridge_name} DATA ${first_screen_data} FRAMES 6
    ENV ${bridge_environment}
    EXPECT_COUNT "BridgeProbe: asked at frame 1=1"
                 "BridgeProbe: language at frame [2-5]: 49 texts, default ${bridge_default}, Play = ${bridge_play}=1"
                 "BridgeProbe: products at frame [2-5]: 25 products, first Animal_0[0-9][0-9] at \\$0\\.99=1")
endforeach()
