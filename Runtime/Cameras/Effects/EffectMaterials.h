#pragma once

#include "Runtime/ObjectModel/InstanceID.h"

class Material;

// The hidden, unsaved material (hide flags 61) over the engine shader shaderName, kept by instance
// ID in cached and made again on the first need after it is gone. The shader is looked up in the
// project's shader names, else as the built-in resource shaderResource. Null while neither has it.
Material* GetEffectMaterial(InstanceID& cached, const char* shaderName, const char* shaderResource);
