// Files as the system sees them: which file an open stream or a name leads
// to, and output files handled by their descriptors, opened without being
// emptied, locked against other processes, emptied, written and closed. The
// platform's side is in files_posix.cpp and files_win32.cpp.
//
// Functions that can fail return 0 or the system's error number (errno),
// whose words error_text gives: error_text(ENOSPC) is "No space left on
// device".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace zelvane {

// Which file it is: the device (on Windows the volume) and the file's number
// there. Every name of one file, a hard link or a symbolic link to it, gives
// the same identity.
struct file_identity {
    std::uint64_t device = 0;
    std::uint64_t number = 0;
    friend bool operator==(const file_identity&, const file_identity&) = default;
};

// What the system says of a file an output name leads to.
struct file_facts {
    file_identity identity;
    // A plain file on a disk: not a folder, a device or a pipe. Only plain
    // files have contents a write could destroy, so only they are compared,
    // locked and emptied.
    bool regular = false;
    // The file has a name besides the output's own: it has more than one hard
    // link, or the output's name is a symbolic link to it.
    bool other_names = false;
    // The name, looked up again, still leads to this file. An open output
    // whose name leads elsewhere was swapped while it was being opened.
    bool name_leads_here = true;
};

// The entry a name leads to in its folder: the folder, judged as a file,
// and the name's last part. Names that agree in both lead to one entry
// however the folder was spelled: "fourier_response.txt",
// "./fourier_response.txt", ".//fourier_response.txt" and the same name
// after the current folder's full path are one entry.
struct folder_entry {
    file_identity folder;
    std::string last_part;
    friend bool operator==(const folder_entry&, const folder_entry&) = default;
};

// The entry `name` leads to; nothing when its folder cannot be looked up.
std::optional<folder_entry> folder_entry_of(const std::string& name);

// An input of the run as it was opened: which file, by what name, in which
// folder entry, and whether that name led straight to it: no symbolic link
// at its end, one hard link, and the same file when the name was looked up
// after the open.
struct opened_input {
    file_identity identity;
    std::string name;
    std::optional<folder_entry> entry;
    bool plain_name = false;
};

// The regular files that standard input, output and error are, where they
// are regular files. The answers came from the one, the console's text goes
// into the others: an output of the run that is one of them would lose its
// rows to the console's text, or the answers to the rows. Terminals, pipes
// and devices keep nothing, and are not compared.
struct standard_files {
    std::optional<file_identity> input;
    std::optional<file_identity> output;
    std::optional<file_identity> error;
};

standard_files standard_stream_files();

// The longest name the system can open; a longer one never opens.
std::size_t longest_file_name();

// Opens the input `name` for reading in binary mode; null when it cannot be
// opened or is a folder, which opens on some systems but holds no rows. A
// named pipe with no writer is waited for, unless `wait_for_writer` is
// false: then it opens at once, and input_facts finds no plain file in it.
std::FILE* open_input(const char* name, bool wait_for_writer);

// The input open as `file` by `name`, nothing when it is not a plain file.
std::optional<opened_input> input_facts(std::FILE* file, const std::string& name);

// One read of an open input's bytes into `buffer`, taking what the system
// has ready: a pipe or a terminal returns what has been written so far
// rather than waiting for the buffer to fill. `got` is 0 at the end of the
// file. The stream itself is never read through its own buffer.
int read_some(std::FILE* file, char* buffer, std::size_t size, std::size_t& got);

// What `name` leads to now, following symbolic links; nothing when it leads
// to no file.
std::optional<file_facts> facts_of(const std::string& name);

// Opens `name` for writing without emptying it, creating a missing file. A
// pipe with no reader waits for one, unless `wait_for_reader` is false: then
// the open fails at once (ENXIO), as it would for a file no run can read
// back.
int open_output(const std::string& name, bool wait_for_reader, int& descriptor);

// What the output open as `descriptor` is; `name` is the name it was opened
// by, which may be a symbolic link.
std::optional<file_facts> facts_of(int descriptor, const std::string& name);

enum class lock_outcome {
    locked,
    // Another process (or another open of the file) holds the lock.
    held_elsewhere,
    // No lock can be had (a file system without locks, the system's lock
    // table full); `error` says why.
    unsupported,
};

// An exclusive lock on the whole output, taken without waiting and held until
// every descriptor of this open is closed. It does not keep this process from
// reading the file by another open.
lock_outcome lock_output(int descriptor, int& error);

// Cuts the output to its first `size` bytes.
int cut_output(int descriptor, std::uint64_t size);

// Writes every byte, or fails.
int write_output(int descriptor, std::string_view bytes);

// A second descriptor of the same open, holding the same lock.
int duplicate_output(int descriptor, int& copy);

int close_output(int descriptor);

// The system's words for an error number.
std::string error_text(int error);

}  // namespace zelvane
