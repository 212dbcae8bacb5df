// How many CPUs this process may compute on, which sets how many threads the
// inverse uses.
//
// The count is the number of CPUs in the process's affinity mask (taskset,
// a container's cpuset), lowered to its cgroup's CPU quota where the system
// sets one; where the mask cannot be read, the hardware's count. A quota is
// rounded up to whole CPUs (150 ms of CPU time per 100 ms gives 2), and the
// count is never below 1. On Linux the quota comes from cgroup v2 cpu.max or
// v1 cpu.cfs_quota_us and cpu.cfs_period_us, for the process's cgroup and
// each one above it; files that cannot be read set no limit.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelvane {

// At least 1; taskset -c 0 gives 1.
unsigned usable_cpu_count();

// The CPUs that the cgroup quotas allow: the tightest of the quotas set on
// the cgroups named in `proc_self_cgroup` (the text of /proc/self/cgroup)
// and on every cgroup above them, read from the cgroup file systems under
// `root` (normally /sys/fs/cgroup): v2 at the root itself, v1's cpu
// controller in root/cpu or root/cpu,cpuacct. A cgroup folder that is not
// there (a container's own cgroup seen as the root) is passed over on the
// way up. Nothing where no quota is set.
std::optional<unsigned> cgroup_cpu_limit(std::string_view proc_self_cgroup, const std::filesystem::path& root);

// The readers of the cgroup files, given the files' text.

// The process's cgroups, from /proc/self/cgroup: the unified (v2)
// hierarchy's path, from the line "0::/user.slice", and the path in the v1
// hierarchy whose controllers include cpu, from a line such as
// "4:cpu,cpuacct:/docker/ab12".
struct cgroup_paths {
    std::optional<std::string> unified;
    std::optional<std::string> cpu;
};
cgroup_paths read_cgroup_paths(std::string_view proc_self_cgroup);

// v2 cpu.max, "QUOTA PERIOD" in microseconds: "150000 100000" gives 2;
// "max 100000" (no quota) and text that is not a quota give nothing.
std::optional<unsigned> cpu_max_limit(std::string_view cpu_max);

// v1 cpu.cfs_quota_us and cpu.cfs_period_us: "200000" and "100000" give 2;
// a quota of "-1" (none) gives nothing.
std::optional<unsigned> cfs_quota_limit(std::string_view quota, std::string_view period);

}  // namespace zelvane
