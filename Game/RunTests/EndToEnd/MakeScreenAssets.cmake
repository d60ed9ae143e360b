# Makes the assets folder of the screens' end-to-end bundle from the game's own sources: game.scene
# alone in the build, with a fixture object that reports when a run starts.
#   cmake -DSOURCE=<Game/Assets> -DOUT=<folder> -P MakeScreenAssets.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${OUT})
file(COPY ${SOURCE}/ DESTINATION ${OUT})
file(READ ${OUT}/ProjectSettings.txt project)
string(REGEX REPLACE "scenes = \\[[^]]*\\]" "scenes = [\"game.scene\"]" project "${project}")
file(WRITE ${OUT}/ProjectSettings.txt "${project}
asset MonoScript \"RunWatcher\"
  m_ClassName = \"RunWatcher\"
  m_Namespace = \"\"
  m_AssemblyName = \"GameScripts.dll\"
end
")
file(APPEND ${OUT}/game.scene "
gameobject \"RunWatcher\"
  component Transform
  end
  component MonoBehaviour
    m_Script = @RunWatcher
  end
end
")
