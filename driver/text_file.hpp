// Output files in text mode: every "\n" the program writes becomes the two
// bytes CR LF (13, 10), and no other byte is changed, so the files read the
// same on every platform. Standard output is written the same way.
//
// Every output of a run is claimed before any is emptied. A claim judges the
// file its open reached, not the name: it refuses an output that is an input
// of the run reached by any name but the output's own (a symbolic or hard
// link, a mount, a name swapped during the open: writing would destroy the
// input), that is the file standard input, output or error is (the
// console's text would splice into its rows, or its rows would replace the
// answers), that is another output of the run, or that no lock can be had
// on, and locks the output against other runs until the run ends, so two
// runs in one folder never mix their files. An input read under the
// output's own name, such as an earlier fourier_response.txt read back, has
// been read whole and is replaced as usual: its own name is any name of the
// output's entry in its folder, however the folder is spelled
// (folder_entry), with no symbolic link at its end.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/files.hpp"

namespace zelvane {

// Where an output's bytes go, one block of whole rows a call: 0 when every
// byte reached the file, else the system's error number (some of the bytes
// may have reached it, as on a disk that fills up part of the way).
using byte_sink = std::function<int(std::string_view bytes)>;

// An output that cannot be written, and why: " Cannot write NAME: REASON ".
struct refusal {
    std::string name;
    std::string reason;
    // The output is the file standard output is, so the message shown there
    // lands in that file: it belongs on standard error as well.
    bool is_standard_output = false;
};

// The run's inputs and the outputs claimed so far. Claims are released, and
// their locks with them, when this ends.
class output_claims {
public:
    // `inputs`: the files this run has read; `streams`: the files its
    // standard streams are.
    output_claims(std::vector<opened_input> inputs, standard_files streams);
    output_claims(const output_claims&) = delete;
    output_claims& operator=(const output_claims&) = delete;
    ~output_claims();

    // Checks outputs still to be written, by their names and without opening
    // or creating any, as their claims will: the first one refused, or
    // nothing. Lets a run refuse before it creates a missing output.
    [[nodiscard]] std::optional<refusal> first_refused(std::initializer_list<std::string_view> names) const;

    // Claims the outputs `names` in that order: checks them by name first,
    // then opens each without emptying it, judges the file that was actually
    // opened (against the inputs, the outputs claimed before it, and what its
    // name leads to now) and locks it. Only once every one of them is claimed
    // are they emptied, so a refusal leaves every output as it was. `read_back`
    // names the output the run reads back, which only a regular file can be
    // (empty when there is none); its open never waits for a pipe's reader.
    // The first refusal, or nothing; writes then go through the claimed
    // descriptors.
    [[nodiscard]] std::optional<refusal> claim(std::initializer_list<std::string_view> names,
                                               std::string_view read_back);

    // Which file the claimed output `name` is, when it is a regular file:
    // what the run reads back must be this file.
    [[nodiscard]] std::optional<file_identity> claimed_identity(std::string_view name) const;

    // Called with each output's name after it is checked by name, before its
    // open, and again between the open and the check of the file opened. A
    // test changes what the name leads to there, as another process could.
    std::function<void(const std::string& name)> before_open;
    std::function<void(const std::string& name)> after_open;

    // Called with each output's name and the sink that writes to its file
    // when a text_file opens it; the text_file writes through what it
    // returns. A test passes bytes on and then fails, as a full disk would.
    std::function<byte_sink(const std::string& name, byte_sink file)> sink_for;

private:
    friend class text_file;

    struct claimed {
        std::string name;
        file_identity identity;
        bool regular;
        int descriptor;  // holds the lock until the run ends
    };

    // Why the output `name` with these facts may not be written, or nothing.
    std::optional<refusal> conflict(std::string_view name, const file_facts& facts) const;
    std::optional<refusal> claim_one(std::string name, bool read_back);
    const claimed* find(std::string_view name) const;

    std::vector<opened_input> inputs_;
    standard_files streams_;
    std::vector<claimed> claimed_;
};

// How often, at the least, the rows written so far reach an output while a
// long computation writes them; a full block reaches it at once.
inline constexpr std::chrono::milliseconds rows_reach_the_file_every{1000};

// One output file, written through the descriptor of its claim: claimed (and
// emptied) on construction unless the run has claimed it already, and closed
// by close() or the destructor. Each write() is one or more whole rows. Bytes reach the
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
    void flush_buffer();
    void fail(int error);

    std::string name_;
    int descriptor_ = -1;
    byte_sink sink_;
    bool regular_ = false;
    std::chrono::steady_clock::duration flush_interval_;
    std::chrono::steady_clock::time_point last_flush_;
    std::string buffer_;
    std::uint64_t bytes_written_ = 0;
    int error_ = 0;
    std::string refused_;
};

}  // namespace zelvane
