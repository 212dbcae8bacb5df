// Files as the system sees them: which file an open stream or a name leads
// to, and output files handled by their descriptors, opened without being
// emptied, locked against other processes, emptied, written and closed. The
// platform's side is in files_posix.cpp and files_win32.cpp.
//
// Functions that can fail return 0 or the system's error number (errno),
// whose words error_text gives: error_text(ENOSPC) is "No space left on
// device".
#pragma once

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
};

// The identity of an open input, nothing when it is not a plain file.
std::optional<file_identity> identity_of(std::FILE* file);

// What `name` leads to now, following symbolic links; nothing when it leads
// to no file.
std::optional<file_facts> facts_of(const std::string& name);

// Opens `name` for writing without emptying it, creating a missing file.
int open_output(const std::string& name, int& descriptor);

// What the output open as `descriptor` is; `name` is the name it was opened
// by, which may be a symbolic link.
std::optional<file_facts> facts_of(int descriptor, const std::string& name);

enum class lock_outcome {
    locked,
    // Another process (or another open of the file) holds the lock.
    held_elsewhere,
    // The file system keeps no locks; the file is written unlocked.
    unsupported,
};

// An exclusive lock on the whole output, taken without waiting and held until
// every descriptor of this open is closed. It does not keep this process from
// reading the file by another open.
lock_outcome lock_output(int descriptor);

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
