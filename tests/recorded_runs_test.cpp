// Recorded runs, replayed: the built program run as a user runs it, standard
// input from a file and no terminal, must leave standard output, its exit
// status and every output file byte for byte as recorded under
// fixtures/runs, CR LF included. An output file missing there must not be
// written, and no input file may change.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/launch.hpp"
#include "tests/support.hpp"

namespace zelvane {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

std::vector<std::string> recorded_runs() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(ZELVANE_FIXTURES) / "runs"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class RecordedRun : public ::testing::TestWithParam<std::string> {};

TEST_P(RecordedRun, SameBytes) {
    testing::scratch_dir dir;
    const testing::recorded_run recorded = testing::set_up_recorded_run(GetParam(), dir.path());

    const testing::launch_result run = testing::launch_in(dir.path(), recorded.answers);

    EXPECT_EQ(run.exit_status, std::stoi(read_file(recorded.expected / "status")));
    EXPECT_EQ(run.output, read_file(recorded.expected / "stdout"));
    for (const std::string& name : testing::output_names) {
        if (fs::exists(recorded.expected / name))
            EXPECT_EQ(read_file(dir / name), read_file(recorded.expected / name)) << name;
        else
            EXPECT_FALSE(fs::exists(dir / name)) << name;
    }
    for (const auto& [name, bytes] : recorded.inputs) EXPECT_EQ(read_file(dir / name), bytes) << name << " changed";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RecordedRun, ::testing::ValuesIn(recorded_runs()),
                         [](const auto& run) { return run.param; });

}  // namespace
}  // namespace zelvane
