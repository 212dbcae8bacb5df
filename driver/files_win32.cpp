// Files on Windows: descriptors of the C runtime, identities from
// GetFileInformationByHandle, locks from LockFileEx. A byte-range lock on
// Windows also keeps every other open, this process's own included, from
// reading the bytes it covers, so the lock covers one byte far beyond any end
// of file: the response stays readable for the inverse while its writer holds
// the lock.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "driver/files.hpp"

namespace zelvane {
namespace {

// The byte that the lock covers: 2^62, beyond any file this program writes.
constexpr DWORD lock_offset_high = 0x40000000;

HANDLE handle_of(int descriptor) { return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); }

std::optional<file_facts> facts_of_handle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) return std::nullopt;
    file_facts facts;
    facts.identity = {info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    facts.regular = GetFileType(handle) == FILE_TYPE_DISK && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    facts.other_names = info.nNumberOfLinks > 1;
    return facts;
}

// Other reparse points (a cloud placeholder, a deduplicated file) are the
// file itself, not another name for one.
bool is_symbolic_link(const std::string& name) {
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(name.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && found.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
}

// What `name` leads to now, read without asking for any access. Folders open
// only with backup semantics.
std::optional<file_facts> facts_by_name(const std::string& name) {
    HANDLE handle = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    auto facts = facts_of_handle(handle);
    CloseHandle(handle);
    return facts;
}

// The facts of an open file, completed by what its name leads to now.
std::optional<file_facts> facts_of_open(HANDLE handle, const std::string& name) {
    auto facts = facts_of_handle(handle);
    if (!facts) return facts;
    if (is_symbolic_link(name)) facts->other_names = true;
    const auto by_name = facts_by_name(name);
    facts->name_leads_here = by_name && by_name->identity == facts->identity;
    return facts;
}

}  // namespace

std::size_t longest_file_name() { return PATH_MAX - 1; }

std::optional<folder_entry> folder_entry_of(const std::string& name) {
    const std::size_t separator = name.find_last_of("/\\");
    std::string folder = separator == std::string::npos ? "." : name.substr(0, separator + 1);
    const auto facts = facts_by_name(folder);
    if (!facts) return std::nullopt;
    return folder_entry{facts->identity, separator == std::string::npos ? name : name.substr(separator + 1)};
}

standard_files standard_stream_files() {
    const auto regular_file = [](DWORD stream) -> std::optional<file_identity> {
        const auto facts = facts_of_handle(GetStdHandle(stream));
        if (!facts || !facts->regular) return std::nullopt;
        return facts->identity;
    };
    return {regular_file(STD_INPUT_HANDLE), regular_file(STD_OUTPUT_HANDLE), regular_file(STD_ERROR_HANDLE)};
}

// The C runtime refuses to open a folder for reading; should one open all
// the same, it is refused here as on every other system. Windows has no
// pipes among the files of a folder, so no open here waits for a writer.
std::FILE* open_input(const char* name, bool) {
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) return nullptr;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle_of(_fileno(file)), &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

std::optional<opened_input> input_facts(std::FILE* file, const std::string& name) {
    const auto facts = facts_of_open(handle_of(_fileno(file)), name);
    if (!facts || !facts->regular) return std::nullopt;
    return opened_input{facts->identity, name, folder_entry_of(name), !facts->other_names && facts->name_leads_here};
}

int read_some(std::FILE* file, char* buffer, std::size_t size, std::size_t& got) {
    constexpr std::size_t largest = 1U << 30;
    const int result = _read(_fileno(file), buffer, static_cast<unsigned>(size < largest ? size : largest));
    got = result > 0 ? static_cast<std::size_t>(result) : 0;
    return result < 0 ? errno : 0;
}

std::optional<file_facts> facts_of(const std::string& name) {
    auto facts = facts_by_name(name);
    if (facts && is_symbolic_link(name)) facts->other_names = true;
    return facts;
}

// Windows has no pipes among the files of a folder, so no open here waits
// for a reader.
int open_output(const std::string& name, bool, int& descriptor) {
    descriptor = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    return descriptor < 0 ? errno : 0;
}

std::optional<file_facts> facts_of(int descriptor, const std::string& name) {
    return facts_of_open(handle_of(descriptor), name);
}

lock_outcome lock_output(int descriptor, int& error) {
    OVERLAPPED where{};
    where.OffsetHigh = lock_offset_high;
    error = 0;
    if (LockFileEx(handle_of(descriptor), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where))
        return lock_outcome::locked;
    const DWORD reason = GetLastError();
    if (reason == ERROR_LOCK_VIOLATION || reason == ERROR_IO_PENDING) return lock_outcome::held_elsewhere;
    error = ENOLCK;
    return lock_outcome::unsupported;
}

int cut_output(int descriptor, std::uint64_t size) {
    return _chsize_s(descriptor, static_cast<long long>(size)) == 0 ? 0 : errno;
}

int write_output(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        constexpr std::size_t largest = 1U << 30;
        const auto count = static_cast<unsigned>(bytes.size() < largest ? bytes.size() : largest);
        const int written = _write(descriptor, bytes.data(), count);
        if (written < 0) return errno;
        if (written == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int duplicate_output(int descriptor, int& copy) {
    copy = _dup(descriptor);
    return copy < 0 ? errno : 0;
}

int close_output(int descriptor) { return _close(descriptor) == 0 ? 0 : errno; }

std::string error_text(int error) { return std::strerror(error); }

}  // namespace zelvane
