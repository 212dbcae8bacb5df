// The CPU count on Linux: the affinity mask, capped by the cgroup quotas.
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <thread>

#include "driver/cpu_count.hpp"

namespace zelvane {
namespace {

// The CPUs in the affinity mask, or 0 where it cannot be read. The mask is
// sized for 1024 CPUs first and grown while the kernel's is larger.
unsigned affinity_count() {
    for (int cpus = 1024; cpus <= (1 << 20); cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (set == nullptr) return 0;
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        const int result = sched_getaffinity(0, size, set);
        const int error = errno;
        const int count = result == 0 ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (result == 0) return static_cast<unsigned>(count);
        if (error != EINVAL) return 0;
    }
    return 0;
}

}  // namespace

unsigned usable_cpu_count() {
    unsigned count = affinity_count();
    if (count == 0) count = std::thread::hardware_concurrency();
    std::ifstream membership("/proc/self/cgroup", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(membership), std::istreambuf_iterator<char>()};
    if (const std::optional<unsigned> limit = cgroup_cpu_limit(text, "/sys/fs/cgroup"))
        count = count == 0 ? *limit : std::min(count, *limit);
    return std::max(count, 1U);
}

}  // namespace zelvane
