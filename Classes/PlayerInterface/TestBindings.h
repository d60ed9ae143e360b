#pragma once

// Internal calls for the end-to-end tests, beside the anchor workloads: bound only when
// ZOLVA_TEST_BINDINGS names their group (a comma-separated list), and part of no managed API.
//   physics: PhysicsProbe::MoveController (character controller, displacement) -> the move's
//            collision flags.
void RegisterTestBindings();
