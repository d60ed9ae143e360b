# Makes the assets folder of an end-to-end bundle of the screens from the game's own sources:
# game.scene alone in the build, with a fixture object of the game's Scripts folder, RunWatcher
# (which reports when a run starts) unless FIXTURE names another.
#   cmake -DSOURCE=<Game/Assets> -DOUT=<folder> [-DFIXTURE=<class>] -P MakeScreenAssets.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT FIXTURE)
  set(FIXTURE RunWatcher)
endif()
file(REMOVE_RECURSE ${OUT})
file(COPY ${SOURCE}/ DESTINATION ${OUT})
file(READ ${OUT}/ProjectSettings.txt project)
string(REGEX REPLACE "scenes = \\[[^]]*\\]" "scenes = [\"game.scene\"]" project "${project}")
file(WRITE ${OUT}/ProjectSettings.txt "${project}
asset MonoScript \"${FIXTURE}\"
  m_ClassName = \"${FIXTURE}\"
  m_Namespace = \"\"
  m_AssemblyName = \"GameScripts.dll\"
end
")
file(APPEND ${OUT}/game.scene "
gameobject \"${FIXTURE}\"
  component Transform
  end
  component MonoBehaviour
    m_Script = @${FIXTURE}
  end
end
")
