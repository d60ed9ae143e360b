# Makes the assets folder of the run's end-to-end bundle from the game's own sources: game.scene
# alone in the build, with a fixture object that starts a run on theme 0.
#   cmake -DSOURCE=<Game/Assets> -DOUT=<folder> -P MakeRunAssets.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${OUT})
file(COPY ${SOURCE}/ DESTINATION ${OUT})
file(READ ${OUT}/ProjectSettings.txt project)
string(REGEX REPLACE "scenes = \\[[^]]*\\]" "scenes = [\"game.scene\"]" project "${project}")
file(WRITE ${OUT}/ProjectSettings.txt "${project}
asset MonoScript \"RunStarter\"
  m_ClassName = \"RunStarter\"
  m_Namespace = \"\"
  m_AssemblyName = \"GameScripts.dll\"
end
")
file(APPEND ${OUT}/game.scene "
gameobject \"RunStarter\"
  component Transform
  end
  component MonoBehaviour
    m_Script = @RunStarter
    m_Theme = 0
  end
end
")
