#include "Runtime/ObjectModel/ObjectTransferHooks.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"

void ReportMissingTransferHook(const Object& object)
{
    ErrorStringObjectMsg(object.GetInstanceID(), "The transfer passes of class %s are not installed", object.GetClassName());
}
