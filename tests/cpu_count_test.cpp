// The cgroup files that cap the CPU count, read from their text.
#include "driver/cpu_count.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support.hpp"

namespace zelvane {
namespace {

constexpr std::optional<unsigned> no_limit = std::nullopt;

TEST(CgroupFiles, CpuMax) {
    const struct {
        const char* text;
        std::optional<unsigned> cpus;
    } cases[] = {
        {"max 100000\n", no_limit},
        {"100000 100000\n", 1U},
        {"200000 100000\n", 2U},
        {"150000 100000\n", 2U},  // a part of a CPU counts as a whole one
        {"50000 100000\n", 1U},
        {"1000 100000\n", 1U},
        {"0 100000\n", 1U},
        {"400000 50000", 8U},
        {"  300000\t100000  \r\n", 3U},
        {"", no_limit},
        {"max", no_limit},
        {"200000", no_limit},
        {"200000 100000 7\n", no_limit},
        {"200000 0\n", no_limit},
        {"-1 100000\n", no_limit},
        {"2e5 100000\n", no_limit},
        {"200000x 100000\n", no_limit},
        {"99999999999999999999 100000\n", no_limit},
        {"429496729600000 100000\n", no_limit},  // beyond any count of CPUs
    };
    for (const auto& c : cases) EXPECT_EQ(cpu_max_limit(c.text), c.cpus) << '"' << c.text << '"';
}

TEST(CgroupFiles, CfsQuotaAndPeriod) {
    const struct {
        const char* quota;
        const char* period;
        std::optional<unsigned> cpus;
    } cases[] = {
        {"-1\n", "100000\n", no_limit}, {"100000\n", "100000\n", 1U},    {"200000\n", "100000\n", 2U},
        {"250000\n", "100000\n", 3U},   {"50000\n", "100000\n", 1U},     {"600000", "200000", 3U},
        {"200000\n", "0\n", no_limit},  {"200000\n", "\n", no_limit},    {"\n", "100000\n", no_limit},
        {"-2\n", "100000\n", no_limit}, {"max\n", "100000\n", no_limit}, {"200000 1\n", "100000\n", no_limit},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cfs_quota_limit(c.quota, c.period), c.cpus) << '"' << c.quota << "\" / \"" << c.period << '"';
}

TEST(CgroupFiles, ProcSelfCgroup) {
    const std::optional<std::string> none;
    const struct {
        const char* text;
        std::optional<std::string> unified;
        std::optional<std::string> cpu;
    } cases[] = {
        // cgroup v2 alone, as systemd sets it up.
        {"0::/user.slice/user-1000.slice/session-2.scope\n", "/user.slice/user-1000.slice/session-2.scope", none},
        // A container with a cgroup namespace sees its own cgroup as the root.
        {"0::/\n", "/", none},
        // v1 and v2 side by side; cpu has a hierarchy of its own.
        {"9:name=systemd:/\n4:memory:/job/57a9\n3:cpuset:/\n2:cpuacct:/\n1:cpu:/job/57a9\n0::/\n", "/", "/job/57a9"},
        // cpu mounted together with cpuacct.
        {"5:cpu,cpuacct:/docker/ab12\n3:cpuset:/docker/ab12\n", none, "/docker/ab12"},
        {"5:cpuacct,cpu:/system.slice/x.service\n", none, "/system.slice/x.service"},
        // cpuacct and cpuset are not cpu.
        {"2:cpuacct:/a\n3:cpuset:/b\n", none, none},
        // A path may hold colons; the last line may lack its line break.
        {"0::/odd:name", "/odd:name", none},
        {"", none, none},
        {"garbage\n\n1:cpu\n", none, none},
    };
    for (const auto& c : cases) {
        const cgroup_paths paths = read_cgroup_paths(c.text);
        EXPECT_EQ(paths.unified, c.unified) << '"' << c.text << '"';
        EXPECT_EQ(paths.cpu, c.cpu) << '"' << c.text << '"';
    }
}

// Whole cgroup trees: the tightest quota on the way from the process's
// cgroup up to the root wins, under v2 and v1 alike.
TEST(CgroupFiles, TightestQuotaOnTheWayUp) {
    using files = std::vector<std::pair<std::string, std::string>>;
    const struct {
        const char* name;
        files tree;
        const char* proc_self_cgroup;
        std::optional<unsigned> cpus;
    } cases[] = {
        {"v2, the quota set on a parent",
         {{"user.slice/cpu.max", "200000 100000\n"}, {"user.slice/x.scope/cpu.max", "max 100000\n"}},
         "0::/user.slice/x.scope\n",
         2U},
        {"v2, the child tighter than its parent",
         {{"a/cpu.max", "300000 100000\n"}, {"a/b/cpu.max", "100000 100000\n"}},
         "0::/a/b\n",
         1U},
        {"v2, no quota anywhere", {{"a/cpu.max", "max 100000\n"}}, "0::/a\n", no_limit},
        {"v1 beside v2, the quota on cpu",
         {{"cpu/job/57a9/cpu.cfs_quota_us", "150000\n"}, {"cpu/job/57a9/cpu.cfs_period_us", "100000\n"}},
         "4:memory:/job/57a9\n1:cpu:/job/57a9\n0::/\n",
         2U},
        {"v1 in a container: its own cgroup is the root of the mount",
         {{"cpu,cpuacct/cpu.cfs_quota_us", "300000\n"}, {"cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
         "5:cpu,cpuacct:/docker/ab12\n",
         3U},
        {"v1, no quota",
         {{"cpu/cpu.cfs_quota_us", "-1\n"}, {"cpu/cpu.cfs_period_us", "100000\n"}},
         "1:cpu:/\n",
         no_limit},
        {"v1, a quota without its period", {{"cpu/a/cpu.cfs_quota_us", "100000\n"}}, "1:cpu:/a\n", no_limit},
        {"v1 and v2 both set: the tighter",
         {{"a/cpu.max", "400000 100000\n"},
          {"cpu/a/cpu.cfs_quota_us", "200000\n"},
          {"cpu/a/cpu.cfs_period_us", "100000\n"}},
         "1:cpu:/a\n0::/a\n",
         2U},
        {"a quota on a cgroup the process is not in", {{"other/cpu.max", "100000 100000\n"}}, "0::/mine\n", no_limit},
        {"no cgroup files at all", {}, "0::/user.slice\n", no_limit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::scratch_dir root;
        for (const auto& [name, text] : c.tree) {
            std::filesystem::create_directories((root / name).parent_path());
            testing::write_file(root / name, text);
        }
        EXPECT_EQ(cgroup_cpu_limit(c.proc_self_cgroup, root.path()), c.cpus);
    }
}

}  // namespace
}  // namespace zelvane
