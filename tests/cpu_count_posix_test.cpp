// The CPU count follows the affinity mask that the process runs under, as
// under taskset -c 0.
#include <gtest/gtest.h>
#include <sched.h>

#include "driver/cpu_count.hpp"

namespace zelvane {
namespace {

class AffinityMask : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(sched_getaffinity(0, sizeof original_, &original_), 0); }
    void TearDown() override { sched_setaffinity(0, sizeof original_, &original_); }

    // Restricts this thread, whose mask the count reads, to `cpus` of the
    // CPUs it may use now.
    void keep_cpus(int cpus) {
        cpu_set_t kept;
        CPU_ZERO(&kept);
        for (int cpu = 0, left = cpus; cpu < CPU_SETSIZE && left > 0; ++cpu) {
            if (CPU_ISSET(cpu, &original_)) {
                CPU_SET(cpu, &kept);
                --left;
            }
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof kept, &kept), 0);
    }

    cpu_set_t original_{};
};

TEST_F(AffinityMask, OneCpuGivesOne) {
    keep_cpus(1);
    EXPECT_EQ(usable_cpu_count(), 1U);
}

TEST_F(AffinityMask, NeverMoreThanTheMask) {
    const unsigned cpus = usable_cpu_count();
    EXPECT_GE(cpus, 1U);
    EXPECT_LE(cpus, static_cast<unsigned>(CPU_COUNT(&original_)));
}

}  // namespace
}  // namespace zelvane
