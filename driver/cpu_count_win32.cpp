// The CPU count on Windows: the process's affinity mask.
#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <thread>

#include "driver/cpu_count.hpp"

namespace zelvane {

unsigned usable_cpu_count() {
    // A process whose threads span several processor groups has no single
    // mask; the call then gives none, and the hardware's count stands.
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) != 0 && process_mask != 0)
        return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process_mask)));
    return std::max(1U, std::thread::hardware_concurrency());
}

}  // namespace zelvane
