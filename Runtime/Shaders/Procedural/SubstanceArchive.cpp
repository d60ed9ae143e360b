/*
 * Keeps copies of linked data per prototype for a package asset and ties the asset to the
 * procedural system. SaveLinkedData fills the map once per prototype, GetLinkedData hands out the
 * stored pointers, and the destructor frees the copies, so those pointers must not outlive the
 * archive.
 */
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"

#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/Procedural/ProceduralSystem.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(SubstanceArchive)

SubstanceArchive::~SubstanceArchive()
{
    // The system may already be gone, hence the test. It is told before the linked data is freed,
    // while the package is still intact.
    if (ProceduralSystem* system = GetProceduralSystem())
        system->NotifyPackageDestroyed(this);
    for (auto& entry : m_LinkedDataByPrototype)
        ZOLVA_FREE(kMemProcedural, entry.second);
}

const uint8_t* SubstanceArchive::GetLinkedData(const std::string& prototype) const
{
    const auto found = m_LinkedDataByPrototype.find(prototype);
    return found != m_LinkedDataByPrototype.end() ? found->second : nullptr;
}

bool SubstanceArchive::SaveLinkedData(const std::string& prototype, const uint8_t* bytes, size_t size)
{
    if (HasLinkedData(prototype))
    {
        WarningString("Trying to save linked procedural data to a package that already has it");
        return false;
    }
    // An empty save still allocates one byte, so a saved prototype has a non-null pointer and
    // GetLinkedData returns null only when nothing was saved. The label must match the one the
    // destructor frees with.
    uint8_t* copy = static_cast<uint8_t*>(
        AllocateWithLabel(size != 0 ? size : 1, 32, kMemProcedural, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    if (copy == nullptr)
    {
        WarningString("Could not allocate memory for a Procedural package linked data");
        return false;
    }
    memcpy(copy, bytes, size);
    m_LinkedDataByPrototype[prototype] = copy;
    return true;
}

void SubstanceArchive::RegisterClass()
{
    // The parent record has to exist before this class names it as its base.
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kSubstanceArchiveClassID, kNamedObjectClassID, "SubstanceArchive", sizeof(SubstanceArchive),
                          &Object::ProduceHelper<SubstanceArchive>, false);
}

void SubstanceArchive::InstallClassCallbacks()
{
    // The procedural system lives from the classes' post-initialisation to their clean-up.
    Object::RegisterClassCallbacks(kSubstanceArchiveClassID, &SubstanceArchive::RegisterClass, nullptr, &CreateProceduralSystem,
                                   &DestroyProceduralSystem);
}
