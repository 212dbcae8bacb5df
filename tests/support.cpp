/*
 * Implements the shared test helpers: whole-file reads and writes that throw std::runtime_error on
 * failure, a byte-for-byte map of a folder's regular files, and recorded runs copied into a test's
 * folder. Three guards tie resources to a scope: scratch_dir creates a uniquely named temporary
 * folder and deletes it, memory_console backs a console with two temporary files, and
 * working_directory switches the current path and restores it. Members are destroyed in reverse
 * order, so a working_directory declared after its scratch_dir leaves the folder before the folder
 * is removed.
 */
#include "tests/support.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace zelvane::testing {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    // Binary mode and stream-buffer iterators return the bytes unchanged, CR LF included.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
    // Truncation empties an existing file; the stream is checked after the write, so a short write
    // also throws.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::map<std::string, std::string> regular_files_in(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file()) files[entry.path().filename().string()] = read_file(entry.path());
    return files;
}

void write_small_inputs(const std::filesystem::path& dir) {
    write_file(dir / "a.txt", small_table);
    write_file(dir / "b.txt", small_table);
}

std::string rows_up_to(int count) {
    std::string rows;
    for (int i = 0; i < count; ++i) rows += std::to_string(i) + " 1 0\n";
    return rows;
}

recorded_run set_up_recorded_run(const std::string& name, const std::filesystem::path& dir) {
    const std::filesystem::path fixture = std::filesystem::path(ZELVANE_FIXTURES) / "runs" / name;
    recorded_run run{fixture / "expected", {}, regular_files_in(fixture)};
    // at() throws std::out_of_range if the fixture has no answers file; erasing it keeps the
    // answers from being written out as an input.
    run.answers = run.inputs.at("answers");
    run.inputs.erase("answers");
    for (const auto& [file, bytes] : run.inputs) write_file(dir / file, bytes);
    return run;
}

scratch_dir::scratch_dir() {
    std::random_device entropy;
    std::mt19937_64 names(entropy());
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = std::filesystem::temp_directory_path() / ("zelvane-test-" + std::to_string(names()));
        // create_directory returns false when the name already exists, so a clash draws another
        // name.
        if (std::filesystem::create_directory(path_)) return;
    }
    throw std::runtime_error("cannot create a scratch directory");
}

scratch_dir::~scratch_dir() {
    std::error_code ignored;
    // Owner permissions come back first so that a test which locked the folder still lets it be
    // removed; errors are ignored so the destructor cannot throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

memory_console::memory_console(std::string_view answers) {
    con_.in = std::tmpfile();
    std::fwrite(answers.data(), 1, answers.size(), con_.in);
    // Rewinding lets the console read the answers from their first byte.
    std::rewind(con_.in);
    con_.out = std::tmpfile();
    con_.flush_each_message = false;
}

memory_console::~memory_console() {
    std::fclose(con_.in);
    std::fclose(con_.out);
}

std::string memory_console::output() const {
    std::fflush(con_.out);
    std::rewind(con_.out);
    std::string shown;
    for (int c = std::getc(con_.out); c != EOF; c = std::getc(con_.out)) shown.push_back(static_cast<char>(c));
    // Seeking back to the end makes later messages append rather than overwrite what was just
    // read.
    std::fseek(con_.out, 0, SEEK_END);
    return shown;
}

std::string memory_console::rest_of_input() const {
    std::string rest;
    // This reads from the current position and consumes what it reads, so a second call returns an
    // empty string.
    for (int c = std::getc(con_.in); c != EOF; c = std::getc(con_.in)) rest.push_back(static_cast<char>(c));
    return rest;
}

working_directory::working_directory(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

working_directory::~working_directory() { std::filesystem::current_path(previous_); }

}  // namespace zelvane::testing
