#pragma once

// Installs the serialization passes of the player's managers that go through the transfer hooks
// (the input manager). Called by engine start-up after the object model's transfers; calling
// it again changes nothing.
void InstallPlayerTransfers();
