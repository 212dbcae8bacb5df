// Outputs whose writes fail part of the way, as on a disk that fills up:
// the failure is injected through the outputs' sink, so every platform runs
// these without a full device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "driver/text_file.hpp"
#include "inverse/inverse.hpp"
#include "product/product.hpp"
#include "tests/support.hpp"

namespace zelvane {
namespace {

namespace fs = std::filesystem;

// A disk with room for `room` more bytes of the output `full`: what fits is
// written, then every write fails with ENOSPC. `calls` counts the writes
// offered to it. Other outputs are written as usual.
struct filling_disk {
    std::string full;
    std::size_t room = 0;
    int calls = 0;

    void install(output_claims& claims) {
        claims.sink_for = [this](const std::string& name, byte_sink file) -> byte_sink {
            if (name != full) return file;
            return [this, file = std::move(file)](std::string_view bytes) {
                ++calls;
                const std::size_t fits = std::min(room, bytes.size());
                room -= fits;
                if (const int error = file(bytes.substr(0, fits)); error != 0) return error;
                return fits == bytes.size() ? 0 : ENOSPC;
            };
        };
    }
};

class WriteFailure : public ::testing::Test {
protected:
    testing::scratch_dir dir_;
    testing::working_directory cwd_{dir_.path()};
};

// A row of 27 bytes on disk, CR LF included.
constexpr std::string_view row = "1.00000e+000 2.0000e+000 \n";
constexpr std::uintmax_t row_bytes = 27;

TEST_F(WriteFailure, FileEndsAfterTheLastWholeBlock) {
    filling_disk disk{"real_inv.out", 100'000};
    {
        output_claims claims({}, {});
        disk.install(claims);
        text_file rows(claims, "real_inv.out", std::chrono::hours(24));
        ASSERT_TRUE(rows.is_open());
        for (int i = 0; i < 10'000; ++i) rows.write(row);
        EXPECT_FALSE(rows.close());
        EXPECT_EQ(rows.error_text(), error_text(ENOSPC));
    }
    // The first block fitted, the second did not: what reached the disk of
    // it is cut off again, and nothing more is offered after the failure.
    EXPECT_EQ(disk.calls, 2);
    const auto size = fs::file_size("real_inv.out");
    EXPECT_GT(size, 0U);
    EXPECT_LT(size, 100'000U);
    EXPECT_EQ(size % row_bytes, 0U);
}

TEST_F(WriteFailure, ResponseNamedAndNotReported) {
    for (const std::size_t room : {0, 50}) {
        filling_disk disk{response_file_name, room};
        product_table product;
        product.entries[0] = {1, 2};
        product.entries[1] = {3, 4};
        product.entries[2] = {5, 6};
        product.last = 3;
        product.grid_spacing = 1.0;
        testing::memory_console mc("");
        ASSERT_TRUE(convert_to_full(mc.get(), product));
        output_claims outputs({}, {});
        disk.install(outputs);
        EXPECT_FALSE(write_response(mc.get(), product, outputs)) << room;
        EXPECT_TRUE(mc.output().ends_with("\r\n Cannot write fourier_response.txt: " + error_text(ENOSPC) + " \r\n"))
            << mc.output();
        EXPECT_EQ(mc.output().find("last ="), std::string::npos) << room;
        EXPECT_EQ(fs::file_size(response_file_name), 0U) << room;
    }
}

// The two time histories are finished even when one of them fails, and
// each failure is named.
TEST_F(WriteFailure, EachTimeHistoryFinishedAndNamed) {
    const struct {
        const char* full;
        const char* written;
    } cases[] = {
        {time_history_file_name, real_history_file_name},
        {real_history_file_name, time_history_file_name},
    };
    constexpr std::string_view response = "0 1 0\n1 1 0\n2 1 0\n";
    for (const auto& c : cases) {
        filling_disk disk{c.full, 10};
        testing::memory_console mc("");
        output_claims outputs({}, {});
        ASSERT_FALSE(outputs.claim({response_file_name}, response_file_name).has_value());
        testing::write_file(response_file_name, response);
        disk.install(outputs);
        EXPECT_FALSE(inverse_transform(mc.get(), default_inverse_options(2), outputs)) << c.full;
        EXPECT_TRUE(
            mc.output().ends_with("\r\n Cannot write " + std::string(c.full) + ": " + error_text(ENOSPC) + " \r\n"))
            << mc.output();
        EXPECT_EQ(fs::file_size(c.full), 0U) << c.full;
        // Three time points, each a whole row.
        const std::string written = testing::read_file(c.written);
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 3) << written;
    }
}

}  // namespace
}  // namespace zelvane
