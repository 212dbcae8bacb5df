// Files on POSIX systems: identities from stat, locks from flock. flock's
// lock belongs to one open of the file, so closing another descriptor of the
// same file (the response read back, say) leaves it held, as fcntl's
// process-wide locks would not.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "driver/files.hpp"

namespace zelvane {
namespace {

file_identity identity(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// `info` describes the file open by `name`, or the file `name` led to when
// it was looked up; the name is looked up again here.
file_facts facts(const struct stat& info, const std::string& name) {
    struct stat link {};
    const bool symbolic_link = lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    struct stat now {};
    const bool leads_here = stat(name.c_str(), &now) == 0 && identity(now) == identity(info);
    return {identity(info), S_ISREG(info.st_mode), symbolic_link || info.st_nlink > 1, leads_here};
}

}  // namespace

std::size_t longest_file_name() { return PATH_MAX - 1; }

std::optional<folder_entry> folder_entry_of(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) return std::nullopt;
    return folder_entry{identity(info), slash == std::string::npos ? name : name.substr(slash + 1)};
}

standard_files standard_stream_files() {
    const auto regular_file = [](int descriptor) -> std::optional<file_identity> {
        struct stat info {};
        if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
        return identity(info);
    };
    return {regular_file(STDIN_FILENO), regular_file(STDOUT_FILENO), regular_file(STDERR_FILENO)};
}

// Opening a named pipe for reading waits for a writer; with O_NONBLOCK it
// opens at once. The flag is cleared again, so that reads wait as usual.
std::FILE* open_input(const char* name, bool wait_for_writer) {
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (wait_for_writer ? 0 : O_NONBLOCK);
    int descriptor = -1;
    do {
        descriptor = open(name, flags);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return nullptr;
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(descriptor);
        return nullptr;
    }
    if (!wait_for_writer) fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = fdopen(descriptor, "rb");
    if (file == nullptr) close(descriptor);
    return file;
}

std::optional<opened_input> input_facts(std::FILE* file, const std::string& name) {
    struct stat info {};
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const file_facts seen = facts(info, name);
    return opened_input{seen.identity, name, folder_entry_of(name), !seen.other_names && seen.name_leads_here};
}

int read_some(std::FILE* file, char* buffer, std::size_t size, std::size_t& got) {
    ssize_t result = 0;
    do {
        result = read(fileno(file), buffer, size);
    } while (result < 0 && errno == EINTR);
    got = result > 0 ? static_cast<std::size_t>(result) : 0;
    return result < 0 ? errno : 0;
}

std::optional<file_facts> facts_of(const std::string& name) {
    struct stat info {};
    if (stat(name.c_str(), &info) != 0) return std::nullopt;
    return facts(info, name);
}

int open_output(const std::string& name, bool wait_for_reader, int& descriptor) {
    // Opening a pipe waits for its reader, and a signal may cut that short.
    // Without the wait, O_NONBLOCK fails the open of a pipe nobody reads; it
    // is cleared again, so that writes wait as usual.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (wait_for_reader ? 0 : O_NONBLOCK);
    do {
        descriptor = open(name.c_str(), flags, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return errno;
    if (!wait_for_reader) fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return 0;
}

std::optional<file_facts> facts_of(int descriptor, const std::string& name) {
    struct stat info {};
    if (fstat(descriptor, &info) != 0) return std::nullopt;
    return facts(info, name);
}

lock_outcome lock_output(int descriptor, int& error) {
    int result = 0;
    do {
        result = flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    error = result == 0 ? 0 : errno;
    if (result == 0) return lock_outcome::locked;
    return error == EWOULDBLOCK ? lock_outcome::held_elsewhere : lock_outcome::unsupported;
}

int cut_output(int descriptor, std::uint64_t size) {
    return ftruncate(descriptor, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int write_output(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        // A write that takes nothing and reports no error would never end.
        if (written == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int duplicate_output(int descriptor, int& copy) {
    copy = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    return copy < 0 ? errno : 0;
}

int close_output(int descriptor) { return close(descriptor) == 0 ? 0 : errno; }

std::string error_text(int error) { return std::strerror(error); }

}  // namespace zelvane
