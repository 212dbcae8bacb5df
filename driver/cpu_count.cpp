// The cgroup quotas that cap the CPU count: the files and their readers.
#include "driver/cpu_count.hpp"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "driver/text.hpp"

namespace zelvane {
namespace {

// Splits on runs of is_space characters, so a trailing newline or repeated spaces add no empty
// word; "150000 100000\n" gives two words, and empty or all-space text gives none.
std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && is_space(text[at])) ++at;
        const std::size_t start = at;
        while (at < text.size() && !is_space(text[at])) ++at;
        if (at > start) words.push_back(text.substr(start, at - start));
    }
    return words;
}

// A whole word of decimal digits, without a sign.
std::optional<std::uint64_t> whole_number(std::string_view word) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // from_chars into an unsigned type takes no '-', so "-1" gives nothing, as do an empty word,
    // trailing non-digits and a value above 2^64-1.
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

// CPU time `quota` per `period` as whole CPUs, rounded up, at least 1.
std::optional<unsigned> cpus_for(std::optional<std::uint64_t> quota, std::optional<std::uint64_t> period) {
    if (!quota || !period || *period == 0) return std::nullopt;
    // Ceiling division: 150000 / 100000 is 1 with remainder 50000, so 2 CPUs. A quota of 0 reaches
    // 0 here and is lifted to 1 below.
    const std::uint64_t cpus = *quota / *period + (*quota % *period != 0 ? 1 : 0);
    if (cpus == 0) return 1U;
    if (cpus > std::numeric_limits<unsigned>::max()) return std::nullopt;
    return static_cast<unsigned>(cpus);
}

// A missing or unreadable file gives nothing, which callers take as no limit.
std::optional<std::string> file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return text;
}

// Keeps the smaller of the two; a `found` of nothing leaves `limit` as it was.
void lower_to(std::optional<unsigned>& limit, std::optional<unsigned> found) {
    if (found && (!limit || *found < *limit)) limit = found;
}

using limit_reader = std::optional<unsigned> (*)(const std::filesystem::path& cgroup);

// The tightest limit that `limit_in` finds in the folder of the cgroup at
// `path` in the hierarchy mounted at `mount`, or in any folder above it.
std::optional<unsigned> tightest_limit(const std::filesystem::path& mount, std::string path, limit_reader limit_in) {
    std::optional<unsigned> tightest;
    while (true) {
        while (!path.empty() && path.back() == '/') path.pop_back();
        // relative_path drops the leading '/', since appending an absolute path would replace
        // `mount`. For "/docker/ab12" the folders read are mount/docker/ab12, mount/docker, then
        // mount itself once `path` is empty. A folder that is not there gives nothing through
        // file_text and is passed over.
        lower_to(tightest, limit_in(mount / std::filesystem::path(path).relative_path()));
        const std::size_t slash = path.rfind('/');
        // Only the empty path has no slash left, so the mount itself is always the last folder
        // read.
        if (slash == std::string::npos) return tightest;
        path.erase(slash);
    }
}

std::optional<unsigned> v2_limit(const std::filesystem::path& cgroup) {
    const std::optional<std::string> cpu_max = file_text(cgroup / "cpu.max");
    return cpu_max ? cpu_max_limit(*cpu_max) : std::nullopt;
}

std::optional<unsigned> v1_limit(const std::filesystem::path& cgroup) {
    const std::optional<std::string> quota = file_text(cgroup / "cpu.cfs_quota_us");
    const std::optional<std::string> period = file_text(cgroup / "cpu.cfs_period_us");
    return quota && period ? cfs_quota_limit(*quota, *period) : std::nullopt;
}

}  // namespace

std::optional<unsigned> cgroup_cpu_limit(std::string_view proc_self_cgroup, const std::filesystem::path& root) {
    const cgroup_paths paths = read_cgroup_paths(proc_self_cgroup);
    std::optional<unsigned> limit;
    // Both hierarchies are read when both are named, and the smallest limit of all wins; with
    // neither, the result is nothing.
    if (paths.unified) lower_to(limit, tightest_limit(root, *paths.unified, v2_limit));
    if (paths.cpu) {
        // v1's cpu controller may be mounted alone or joined with cpuacct, so both folders are
        // tried.
        for (const char* mount : {"cpu", "cpu,cpuacct"})
            lower_to(limit, tightest_limit(root / mount, *paths.cpu, v1_limit));
    }
    return limit;
}

cgroup_paths read_cgroup_paths(std::string_view proc_self_cgroup) {
    cgroup_paths paths;
    std::string_view rest = proc_self_cgroup;
    while (!rest.empty()) {
        const std::size_t line_end = rest.find('\n');
        const std::string_view line = rest.substr(0, line_end);
        // The last line may lack its newline; an empty line has no colon and is skipped below.
        rest = line_end == std::string_view::npos ? std::string_view() : rest.substr(line_end + 1);

        // "hierarchy:controllers:path"; the path itself may hold colons.
        const std::size_t first = line.find(':');
        if (first == std::string_view::npos) continue;
        const std::size_t second = line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const std::string_view hierarchy = line.substr(0, first);
        std::string_view controllers = line.substr(first + 1, second - first - 1);
        // Everything after the second colon is the path, colons included.
        const std::string path(line.substr(second + 1));

        // Only the v2 line has hierarchy 0 and no controllers.
        if (hierarchy == "0" && controllers.empty()) {
            paths.unified = path;
            continue;
        }
        while (!controllers.empty()) {
            const std::size_t comma = controllers.find(',');
            // Each comma-separated controller must equal "cpu" exactly, so "cpuacct" or "cpuset"
            // alone do not match; a later matching line replaces an earlier one.
            if (controllers.substr(0, comma) == "cpu") paths.cpu = path;
            controllers = comma == std::string_view::npos ? std::string_view() : controllers.substr(comma + 1);
        }
    }
    return paths;
}

std::optional<unsigned> cpu_max_limit(std::string_view cpu_max) {
    const std::vector<std::string_view> words = words_of(cpu_max);
    if (words.size() != 2 || words[0] == "max") return std::nullopt;
    return cpus_for(whole_number(words[0]), whole_number(words[1]));
}

std::optional<unsigned> cfs_quota_limit(std::string_view quota, std::string_view period) {
    const std::vector<std::string_view> quota_words = words_of(quota);
    const std::vector<std::string_view> period_words = words_of(period);
    // Each file must hold exactly one word; "-1" then fails in whole_number and sets no limit.
    if (quota_words.size() != 1 || period_words.size() != 1) return std::nullopt;
    return cpus_for(whole_number(quota_words[0]), whole_number(period_words[0]));
}

}  // namespace zelvane
