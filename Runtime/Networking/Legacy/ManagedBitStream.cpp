/*
 * Reads and writes the native packer pointer inside a managed stream object by laying a matching
 * struct over it.
 */
#include "Runtime/Networking/Legacy/ManagedBitStream.h"

#include "Runtime/Mono/ScriptingObjects.h"

namespace
{
struct BitStreamWrapper
{
    // The object header must stay first, or packer is misplaced.
    char header[kScriptingObjectHeaderSize];
    DeltaStatePacker* packer;
};
} // namespace

void SetManagedBitStreamPacker(ScriptingObject* stream, DeltaStatePacker* packer)
{
    if (stream != nullptr)
        reinterpret_cast<BitStreamWrapper*>(stream)->packer = packer;
}

DeltaStatePacker* GetManagedBitStreamPacker(ScriptingObject* stream)
{
    return stream != nullptr ? reinterpret_cast<BitStreamWrapper*>(stream)->packer : nullptr;
}
