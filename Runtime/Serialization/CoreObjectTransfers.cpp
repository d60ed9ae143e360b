#include "Runtime/Serialization/CoreObjectTransfers.h"

#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/RectTransform.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/SwappedStreamReader.h"

namespace
{
// The stream passes have no root level: the field list is the object's whole stream.
template<class T>
void InstallStreamTransfers()
{
    ObjectTransferHooks<T>::s_Write = [](T& object, NativeStreamWriter& transfer) { object.Transfer(transfer); };
    ObjectTransferHooks<T>::s_Read = [](T& object, NativeStreamReader& transfer) { object.Transfer(transfer); };
    ObjectTransferHooks<T>::s_ReadSwapped = [](T& object, SwappedStreamReader& transfer) { object.Transfer(transfer); };
}
} // namespace

void InstallObjectModelTransfers()
{
    InstallStreamTransfers<GameObject>();
    InstallStreamTransfers<Component>();
    InstallStreamTransfers<Transform>();
    InstallStreamTransfers<RectTransform>();
    InstallStreamTransfers<NamedObject>();
    InstallStreamTransfers<GlobalGameManager>();
    InstallStreamTransfers<LevelGameManager>();
}
