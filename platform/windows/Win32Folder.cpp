// history/'s folder on Win32: the user's local application data, a folder
// reached by plain names inside it; writes go aside, are flushed, and are
// moved into place with the move written through.
#include <windows.h>

#include <random>
#include <string>

#include "history/Folder.h"
#include "history/GameHistory.h"
#include "posix/StaleTemporary.h"
#include "windows/WideText.h"
#include "windows/Win32Errors.h"
#include "windows/Win32StaleTemporaries.h"

namespace history {

namespace {

// Taking the error as a value lets write save a code, clean up, and still report the first cause.
[[noreturn]] void fail(const std::string& what, const std::string& path, DWORD error) {
    throw Unavailable("cannot " + what + " " + path + ": " + windows::errorText(error));
}

// False covers a missing path as well as a file or a link; openFolder asks for the attributes
// again to tell these apart.
bool isFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A link or junction where a folder belongs is no folder of ours.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// A plain name only: nothing done through the folder may leave it.
bool plainName(const std::string& name) {
    // A separator would lead into another folder, a colon would name a drive or a stream, and an
    // empty name would leave the folder's own path.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\:") == std::string::npos;
}

// A folder name as Windows allows it: the characters it keeps for drives,
// streams and wildcards written %XX, as the history writes others.
std::string allowedName(const std::string& part) {
    // Example: ':' is 0x3A, so its halves 3 and 10 pick '3' and 'A', and "a:b" becomes "a%3Ab". A
    // '/' is passed through as it is, and openFolder then refuses the part.
    constexpr const char* hex = "0123456789ABCDEF";
    std::string name;
    for (char c : part) {
        if (std::string_view("<>:\"|?*\\").find(c) != std::string_view::npos) {
            name += '%';
            name += hex[static_cast<unsigned char>(c) >> 4];
            name += hex[static_cast<unsigned char>(c) & 0xF];
        } else {
            name += c;
        }
    }
    return name;
}

// Sets error only on failure, so the caller must start it at 0. An empty result alone does not
// tell an empty file from a failed read.
std::string readHandle(HANDLE file, std::size_t limit, DWORD& error) {
    std::string contents;
    char buffer[64 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            error = GetLastError();
            return {};
        }
        // A successful read of no bytes is the end of the file.
        if (got == 0) return contents;
        // Tested before appending, so contents never grows past limit. With a limit of 100, a file
        // of 100 bytes passes and one of 101 fails.
        if (contents.size() + got > limit) {
            error = ERROR_FILE_TOO_LARGE;
            return {};
        }
        contents.append(buffer, got);
    }
}

// On failure the reason is left in the thread's last error, which readRegularFile reports; read
// drops it.
HANDLE openRegular(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return INVALID_HANDLE_VALUE;
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        // No call has failed on this path, so the code is set by hand for a caller that asks
        // GetLastError.
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

class Win32Folder final : public Folder {
  public:
    explicit Win32Folder(std::string path) : path_(std::move(path)), wide_(windows::widen(path_)) {}

    std::vector<std::string> names() override {
        std::vector<std::string> names;
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW((wide_ + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            // Nothing matched, which is an empty list and no failure.
            if (GetLastError() == ERROR_FILE_NOT_FOUND) return names;
            fail("list", path_, GetLastError());
        }
        do {
            // Nothing else is filtered: subfolders and the temporaries of a write are listed too.
            const std::string name = windows::narrow(found.cFileName);
            if (name != "." && name != "..") names.push_back(name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return names;
    }

    // A refused name, a file that cannot be opened, a failed read and one over the limit all give
    // nullopt, while an empty file gives an empty string.
    std::optional<std::string> read(const std::string& name, std::size_t limit) override {
        if (!plainName(name)) return std::nullopt;
        const HANDLE file = openRegular(inside(name));
        if (file == INVALID_HANDLE_VALUE) return std::nullopt;
        DWORD error = 0;
        std::string contents = readHandle(file, limit, error);
        CloseHandle(file);
        if (error != 0) return std::nullopt;
        return contents;
    }

    void write(const std::string& name, std::string_view contents) override {
        if (!plainName(name)) fail("write in", path_, ERROR_INVALID_NAME);
        // Leftovers go before this write makes its own temporary; a failure there is not reported
        // and does not stop the write.
        windows::removeStaleTemporaries(wide_, posix::versionTemporaryPrefix);
        std::random_device random;
        // Prefix, digits, dash, digits is the form isTemporaryName accepts. In any other form a
        // leftover would never be removed. Lying in the same folder, the file can be moved by a
        // plain rename.
        const std::wstring temporary =
            inside(std::string(posix::versionTemporaryPrefix) + std::to_string(random()) + "-" +
                   std::to_string(random()));
        // CREATE_NEW fails if the name is taken, so no other file is overwritten, and the share
        // mode of 0 keeps others from opening it half written.
        const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) fail("write in", path_, GetLastError());
        DWORD error = 0;
        // Empty contents skip the loop and still end as an empty file in place.
        for (std::string_view rest = contents; !rest.empty() && error == 0;) {
            DWORD put = 0;
            // At most 1 MiB a call, so the cast to DWORD cannot cut the size: 2.5 MiB goes as 1, 1
            // and 0.5 when each call takes its whole chunk.
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1 << 20));
            // A write that takes nothing counts as a failure, or the loop would never end.
            if (!WriteFile(file, rest.data(), chunk, &put, nullptr) || put == 0) {
                error = GetLastError() != 0 ? GetLastError() : ERROR_DISK_FULL;
            }
            // Moves on by what was taken, not by the chunk, so a short write resumes at the right
            // byte.
            rest.remove_prefix(put);
        }
        // The data must be on the disk before the name points to it, or a power cut could leave
        // the new name on missing contents.
        if (error == 0 && !FlushFileBuffers(file)) error = GetLastError();
        // CloseHandle stands first so that it runs even after an error. The move needs the handle
        // closed, as it was opened without sharing.
        if (!CloseHandle(file) && error == 0) error = GetLastError();
        if (error == 0 && !MoveFileExW(temporary.c_str(), inside(name).c_str(),
                                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            error = GetLastError();
        if (error != 0) {
            // The code is already saved in error, so whatever this delete does cannot replace it.
            DeleteFileW(temporary.c_str());
            fail("write in", path_, error);
        }
    }

    void rename(const std::string& from, const std::string& to) override {
        if (!plainName(from) || !plainName(to))
            fail("rename a version in", path_, ERROR_INVALID_NAME);
        windows::removeStaleTemporaries(wide_, posix::versionTemporaryPrefix);
        if (!MoveFileExW(inside(from).c_str(), inside(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            fail("rename a version in", path_, GetLastError());
    }

    // A refused name or a failed delete passes silently.
    void remove(const std::string& name) override {
        if (plainName(name)) DeleteFileW(inside(name).c_str());
    }

  private:
    // Checks nothing itself: callers pass names through plainName first, except write's temporary,
    // made of a fixed prefix and digits.
    std::wstring inside(const std::string& name) const {
        return wide_ + L"\\" + windows::widen(name);
    }

    // Must stay declared before wide_, which is initialised from it.
    std::string path_;
    std::wstring wide_;
};

}  // namespace

// The user's local application data (not roamed: the versions belong to
// this machine's copy of the game).
std::string stateHome() {
    // Without a buffer the call returns the length with the closing null, and with one the length
    // without it: "C:\x" gives 5, then 4, hence the resize. A variable set to nothing gives 1,
    // then 0, and is refused below.
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    if (length == 0) throw Unavailable("LOCALAPPDATA is not set");
    std::wstring value(length, L'\0');
    const DWORD got = GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), length);
    value.resize(got);
    if (got == 0 || !isFolder(value)) throw Unavailable("LOCALAPPDATA is not a folder");
    return windows::narrow(value);
}

const char* historyHomeForHelp() {
    return "%LOCALAPPDATA%\\hofedit\\history";
}

// The separators and names the folder is opened by: the names as Windows allows them.
std::string folderPath(const std::string& base, const std::vector<std::string>& parts) {
    // Only builds text: nothing is checked or made. Parts "a" and "b?" under "C:\d" give
    // "C:\d\a\b%3F", the same spelling openFolder uses.
    std::string path = base;
    for (const std::string& part : parts) path += "\\" + allowedName(part);
    return path;
}

// Goes down one level at a time, so each part is checked to be a real folder before the next. Null
// means only that a part is missing and create is false; other failures throw. The base itself is
// never made.
std::unique_ptr<Folder> openFolder(const std::string& base, const std::vector<std::string>& parts,
                                   bool create) {
    std::string path = base;
    if (!isFolder(windows::widen(path))) fail("open", path, ERROR_PATH_NOT_FOUND);
    for (const std::string& given : parts) {
        const std::string part = allowedName(given);
        // Catches what allowedName leaves alone: an empty part, "." and "..", and a '/'.
        if (!plainName(part)) fail("open", path, ERROR_INVALID_NAME);
        path += "\\" + part;
        const std::wstring wide = windows::widen(path);
        if (isFolder(wide)) continue;
        // Something is there, but it is a file or a link.
        if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES)
            fail("open", path, ERROR_DIRECTORY);
        if (!create) return nullptr;
        // Another process may have made the folder since the check above, which is no failure.
        if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            fail("make", path, GetLastError());
    }
    return std::make_unique<Win32Folder>(path);
}

// Unlike the folder's read, this throws with the reason.
std::string readRegularFile(const std::string& path, std::size_t limit) {
    const HANDLE file = openRegular(windows::widen(path));
    if (file == INVALID_HANDLE_VALUE) fail("read", path, GetLastError());
    DWORD error = 0;
    std::string contents = readHandle(file, limit, error);
    CloseHandle(file);
    if (error == ERROR_FILE_TOO_LARGE)
        throw Unavailable("cannot read " + path + ": it is too large");
    if (error != 0) fail("read", path, error);
    return contents;
}

}  // namespace history
