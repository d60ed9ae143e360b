# Makes the assets folder of the first screen's end-to-end bundle: the game's own sources with
# first.scene alone in the build; with APIS, the build lists those graphics APIs.
#   cmake -DSOURCE=<Game/Assets> -DSCENE=<first.scene> -DOUT=<folder> [-DAPIS=<renderers>] -P MakeAssets.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${OUT})
file(COPY ${SOURCE}/ DESTINATION ${OUT})
file(COPY ${SCENE} DESTINATION ${OUT})
file(READ ${OUT}/ProjectSettings.txt project)
string(REGEX REPLACE "scenes = \\[[^]]*\\]" "scenes = [\"first.scene\"]" project "${project}")
if(APIS)
  string(APPEND project "\nmanager BuildSettings\n  m_GraphicsAPIs = [${APIS}]\nend\n")
endif()
file(WRITE ${OUT}/ProjectSettings.txt "${project}")
