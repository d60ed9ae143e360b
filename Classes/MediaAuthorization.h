#pragma once

// The permission to capture a kind of media (1 video, 2 audio): 0 not determined, 1 authorised,
// 2 refused (restricted or denied) or an unknown kind.
int ZolvaMediaAuthorizationStatus(int kind);
