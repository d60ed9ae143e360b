# Copies a bundle's readable sources and makes their build list the given graphics APIs.
#   cmake -DSOURCE=<folder> -DOUT=<folder> -DAPIS=<comma-separated renderers> -P WithGraphicsAPIs.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${OUT})
file(COPY ${SOURCE}/ DESTINATION ${OUT})
file(APPEND ${OUT}/ProjectSettings.txt "\nmanager BuildSettings\n  m_GraphicsAPIs = [${APIS}]\nend\n")
