#pragma once

// The processor count the system reports; read on the first call and cached.
int GetPhysicalCPUCount();
