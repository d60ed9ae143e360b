#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/BundleBuilder/BundleSource.h"

// A scene's occlusion data as its occlusion file gives it (SourceFormat.md): cells, the objects in
// them with their user ids (indices of the scene settings' m_PVSObjectsArray) and the gates between
// two cells with theirs (numbered after the objects), written in the occlusion kit's format. False,
// with "path:line: message", for an unknown block, a malformed box, a cell index outside the cells
// or a negative user id.
bool ReadOcclusionSource(const SourceDocument& document, std::vector<uint8_t>& data, std::string& error);
