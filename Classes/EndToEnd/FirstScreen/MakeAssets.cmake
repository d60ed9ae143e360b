# Makes the assets folder of the first screen's end-to-end bundle: the game's own sources with
# first.scene alone in the build.
#   cmake -DSOURCE=<Game/Assets> -DSCENE=<first.scene> -DOUT=<folder> -P MakeAssets.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${OUT})
file(COPY ${SOURCE}/ DESTINATION ${OUT})
file(COPY ${SCENE} DESTINATION ${OUT})
file(READ ${OUT}/ProjectSettings.txt project)
string(REGEX REPLACE "scenes = \\[[^]]*\\]" "scenes = [\"first.scene\"]" project "${project}")
file(WRITE ${OUT}/ProjectSettings.txt "${project}")
