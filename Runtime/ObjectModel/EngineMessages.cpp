#include "Runtime/ObjectModel/EngineMessages.h"

#include "Runtime/ObjectModel/ClassIDs.h"

namespace
{
// Plain pointers are constant-initialised, so records may link in from any static initialiser.
MessageIdentifier* s_FirstIdentifier = nullptr;
MessageIdentifier* s_LastIdentifier = nullptr;
} // namespace

MessageIdentifier::MessageIdentifier(const char* name, int type, int opts, const char* scriptParameter)
    : messageName(name)
    , scriptParameterName(scriptParameter)
    , messageID(-1)
    , parameterType(type)
    , options(opts)
    , nextInList(nullptr)
{
    if (s_LastIdentifier != nullptr)
        s_LastIdentifier->nextInList = this;
    else
        s_FirstIdentifier = this;
    s_LastIdentifier = this;
}

MessageIdentifier* MessageIdentifier::GetFirstInList()
{
    return s_FirstIdentifier;
}

MessageIdentifier kTransformChanged("OnTransformChanged", kMessageParameterInt, 0);
MessageIdentifier kBeforeTransformParentChanged("OnBeforeTransformParentChanged", kMessageParameterNone,
                                                MessageIdentifier::kSendToScripts);
MessageIdentifier kTransformParentChanged("OnTransformParentChanged", kMessageParameterNone, MessageIdentifier::kSendToScripts);
MessageIdentifier kTransformChildrenChanged("OnTransformChildrenChanged", kMessageParameterNone,
                                            MessageIdentifier::kSendToScripts);
MessageIdentifier kLayersChanged("OnLayersChanged", kMessageParameterNone, 0);
MessageIdentifier kDidAddComponent("OnDidAddComponent", kComponentClassID, 0);
MessageIdentifier kDidRemoveComponent("OnDidRemoveComponent", kComponentClassID, 0);
MessageIdentifier kRectTransformRemoved("OnRectTransformRemoved", kMessageParameterNone, MessageIdentifier::kSendToScripts);
MessageIdentifier kRectTransformDimensionsChange("OnRectTransformDimensionsChange", kMessageParameterNone,
                                                 MessageIdentifier::kSendToScripts);
