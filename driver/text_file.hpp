// Output files in text mode: every "\n" the program writes becomes the two
// bytes CR LF (13, 10), and no other byte is changed, so the files read the
// same on every platform. Standard output is written the same way.
//
// Every output of a run is claimed before it is emptied. A claim refuses an
// output that is an input of the run under another name (a symbolic or hard
// link to it: writing would destroy the input) or that is another output of
// the run, and locks the output against other runs until the run ends, so
// two runs in one folder never mix their files. An input read under the
// output's own name, such as an earlier fourier_response.txt read back, has
// been read whole and is replaced as usual.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/files.hpp"

namespace zelvane {

// Appends `text` to `out` with each line feed written as CR LF.
void append_crlf(std::string& out, std::string_view text);

// An output that cannot be written, and why: " Cannot write NAME: REASON ".
struct refusal {
    std::string name;
    std::string reason;
};

// The run's inputs and the outputs claimed so far. Claims are released, and
// their locks with them, when this ends.
class output_claims {
public:
    // `inputs`: the files this run has read.
    explicit output_claims(std::vector<file_identity> inputs);
    output_claims(const output_claims&) = delete;
    output_claims& operator=(const output_claims&) = delete;
    ~output_claims();

    // Checks outputs still to be written, by their names and without opening
    // or creating any, as their claims will: the first one refused, or
    // nothing. Lets a run refuse before it empties its first output.
    [[nodiscard]] std::optional<refusal> first_refused(std::initializer_list<std::string_view> names) const;

private:
    friend class text_file;

    struct claimed {
        std::string name;
        file_identity identity;
        int descriptor;  // holds the lock until the run ends
    };

    // Why an output with these facts may not be written, or nothing.
    std::optional<std::string> conflict(const file_facts& facts) const;

    std::vector<file_identity> inputs_;
    std::vector<claimed> claimed_;
};

// How often, at the least, the rows written so far reach an output while a
// long computation writes them; a full block reaches it at once.
inline constexpr std::chrono::milliseconds rows_reach_the_file_every{1000};

// One output file, claimed and emptied on construction and closed by close()
// or the destructor. Each write() is one or more whole rows. Bytes reach the
// file only in blocks of whole writes, when a block is full or
// `flush_interval` after the last block, so a file on disk ends after a whole
// write even when the program is killed (unless in the instant a block is
// handed to the system). The first failure (a full disk, say) is
// remembered, the file cut back to its last whole block, and the failure
// reported by close().
class text_file {
public:
    text_file(output_claims& claims, std::string name, std::chrono::steady_clock::duration flush_interval);
    text_file(const text_file&) = delete;
    text_file& operator=(const text_file&) = delete;
    ~text_file();

    // False when the file could not be claimed; error_text() says why.
    [[nodiscard]] bool is_open() const { return descriptor_ >= 0; }

    void write(std::string_view rows);

    // Writes out what is buffered and closes the file. True only when every
    // byte reached the file and the close succeeded.
    [[nodiscard]] bool close();

    [[nodiscard]] const std::string& name() const { return name_; }
    // Why the file cannot be written, as in "No space left on device" or
    // "another run is writing it".
    [[nodiscard]] std::string error_text() const;

private:
    void claim(output_claims& claims);
    void flush_buffer();
    void fail(int error);

    std::string name_;
    int descriptor_ = -1;
    bool regular_ = false;
    std::chrono::steady_clock::duration flush_interval_;
    std::chrono::steady_clock::time_point last_flush_;
    std::string buffer_;
    std::uint64_t bytes_written_ = 0;
    int error_ = 0;
    std::string refused_;
};

}  // namespace zelvane
