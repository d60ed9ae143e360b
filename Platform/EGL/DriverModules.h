#pragma once

// The leak check at exit runs after the GL or EGL library has unloaded Mesa's driver (and the LLVM
// it brought): what they keep for the life of the process would be reported from an unnamed module,
// which the suppression file cannot name. In sanitized builds this keeps every driver module loaded
// now to the end of the process; elsewhere it does nothing. Call it once a context exists.
void PinDriverModulesForLeakCheck();
