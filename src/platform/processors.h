// How many processors the process may run on.
#pragma once

namespace platform {

// Logical processors of the process's affinity mask, else the system's count;
// at least 1.
int ProcessorCount();

}  // namespace platform
