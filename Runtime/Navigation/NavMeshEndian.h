#pragma once

// In-place conversion of a tile blob written in the other byte order, in two steps: the header
// first, then the body once the header is native.

// False, converting nothing, for a blob shorter than its header or whose magic and version read
// in neither order; else byte-reverses the 18 header words.
bool NavMeshHeaderSwapEndian(unsigned char* blob, int blobSize);
// False, converting nothing, unless the header is native and blobSize is the size its counts
// make; else byte-reverses every field of the arrays.
bool NavMeshDataSwapEndian(unsigned char* blob, int blobSize);
