/*
 * Gives start-up a single entry point for the player managers' serialization passes and forwards
 * it to the input manager's own installer.
 */
#include "Runtime/Player/PlayerTransfers.h"

#include "Runtime/Player/InputManager.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

void InstallPlayerTransfers()
{
    InstallInputManagerTransfers();
}
