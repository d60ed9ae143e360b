#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Jobs/JobQueue.h"

class Matrix4x4f;
class SharedMeshData;
class VertexBuffer;
struct BlendShapeData;

// One deformation of one skinned mesh for one frame: what to read, where to write, the bone
// matrices and the active blend-shape weights. The skinned mesh renderer fills it on the main
// thread; the deformation (inline or as a job) only reads it and writes the destination. One
// block holds the record, then the bone matrices, then the weights.
struct SkinMeshInfo
{
    // Set by the device's geometry job before the job runs (the mapped vertex buffer); when set
    // the job writes there instead of `destination`. Must stay the first field.
    void* mappedDestination;
    int32_t bonesPerVertex; // 1, 2 or 4
    // Per vertex: an int32 bone index, a BoneInfluence2 or a BoneInfluence4, by bonesPerVertex.
    const void* boneWeights;
    int32_t boneCount; // 0: no skinning
    const uint8_t* source;
    uint8_t* destination;
    int32_t inputStride;
    int32_t outputStride;
    int32_t normalOffset;
    int32_t tangentOffset;
    bool hasNormals;
    bool hasTangents;
    int32_t vertexCount;
    // boneCount matrices inside the block; without bones either null or one matrix whose upper
    // 3x3 the positions are transformed by (a cloth renderer's root scale).
    Matrix4x4f* skinMatrices;
    float* blendShapeWeights; // blendShapeCount weights inside the block
    int32_t blendShapeCount;
    const BlendShapeData* blendShapes;
    // The job that fills skinMatrices, when one does; waited for before they are read.
    JobFence poseFence;
    bool useGPU;
    VertexBuffer* gpuBoneWeights;
    // Keeps the source alive while a job reads it; released with the record. May be null.
    SharedMeshData* sharedMeshData;

    // A zeroed record with room for boneCount matrices (one when there are neither bones nor
    // shapes) and blendShapeCount weights, 64-byte aligned under "TempJobAlloc". skinMatrices
    // is set when boneCount is not 0, blendShapeWeights when blendShapeCount is not 0.
    static SkinMeshInfo* Allocate(int boneCount, int blendShapeCount);
    // Waits for poseFence, drops the shared data reference and frees the block; null is ignored.
    static void Release(SkinMeshInfo* info);
};

// The CPU deformation: blend shapes first, then bones, into `destination`. Nothing is written
// without a destination or for a bones-per-vertex value other than 1, 2 or 4. Any thread.
void DeformSkinnedMesh(SkinMeshInfo& info);
// Job entry (a JobFunction over a SkinMeshInfo*): takes the mapped destination when the device
// set one, deforms, then releases the record.
void DeformSkinnedMeshJob(void* info);

// Skins info.vertexCount vertices from src to dst with the packed vector kernels; false (nothing
// written) when the record's layout is not one they take: 12-, 24- or 40-byte vertices with the
// normal at 12 and the tangent at 24, equal strides, and not tangents without normals.
bool SkinVerticesVector(const SkinMeshInfo& info, const void* src, void* dst);
// The strided scalar kernels: any layout; without normals only positions are skinned.
void SkinVerticesGeneric(const SkinMeshInfo& info, const void* src, void* dst);
