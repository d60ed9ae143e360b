#pragma once

#include <string>

#include "Platform/ProceduralKit/ProceduralPackage.h"
#include "Tools/BundleBuilder/BundleSource.h"

// A procedural package as its graph file gives it (SourceFormat.md): prototypes with their inputs,
// nodes in evaluation order and outputs. False, with "path:line: message", for an unknown field or
// node kind, a duplicate UID or name, a node source that is not an earlier node, an input or node
// that a node or output names but the prototype lacks, or a package the kit would refuse.
bool ReadGraphSource(const SourceDocument& document, ProceduralKit::Package& package, std::string& error);
