#include "Runtime/Serialization/CoreObjectTransfers.h"

#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/RectTransform.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/RenamedFieldRegistry.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// Every slot runs the class's field list. The drivers of the type-tree build and of the checked
// read open and close the root node "Base" around the slot, so the slots add no level of their own.
template<class T>
void InstallTransfers()
{
    ObjectTransferHooks<T>::s_Write = [](T& object, NativeStreamWriter& transfer) { object.Transfer(transfer); };
    ObjectTransferHooks<T>::s_Read = [](T& object, NativeStreamReader& transfer) { object.Transfer(transfer); };
    ObjectTransferHooks<T>::s_Remap = [](T& object, PPtrRemapper& transfer) { object.Transfer(transfer); };
    ObjectTransferHooks<T>::s_TypeTree = [](T& object, TypeTreeBuilder& transfer) { object.Transfer(transfer); };
    ObjectTransferHooks<T>::s_ReadSwapped = [](T& object, SwappedStreamReader& transfer) { object.Transfer(transfer); };
    ObjectTransferHooks<T>::s_Checked = [](T& object, CheckedReader& transfer) { object.Transfer(transfer); };
}
} // namespace

void InstallObjectModelTransfers()
{
    InstallTransfers<GameObject>();
    InstallTransfers<Component>();
    InstallTransfers<Transform>();
    InstallTransfers<RectTransform>();
    InstallTransfers<NamedObject>();
    InstallTransfers<GlobalGameManager>();
    InstallTransfers<LevelGameManager>();
    InstallTransfers<TagManager>();
    InstallTransfers<TimeManager>();
    // Older files name the anchored position after the plain position. The object model cannot
    // reach the registry from RectTransform's own initialise callback, so it is registered with
    // the class's passes.
    RegisterRenamedField("RectTransform", "m_Position", "m_AnchoredPosition");
}
