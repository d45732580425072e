// dos::FileCalls on Win32: the POSIX-shaped calls the program makes, answered
// with handles of the system's in a table of descriptors. A refusal sets
// errno to Win32's error code, as every Win32 seam reports (Win32Errors.h).
#include <fcntl.h>
#include <windows.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "dos/FileCalls.h"
#include "windows/WideText.h"

namespace dos {

namespace {

// The descriptors handed out: index into the table. 0-2 stay unused, as the
// standard streams' numbers.
class Handles {
  public:
    int add(HANDLE handle) {
        const std::lock_guard lock(mutex_);
        for (std::size_t i = firstFree; i < handles_.size(); ++i) {
            if (handles_[i] == INVALID_HANDLE_VALUE) {
                handles_[i] = handle;
                return static_cast<int>(i);
            }
        }
        handles_.resize(std::max<std::size_t>(handles_.size(), firstFree));
        handles_.push_back(handle);
        return static_cast<int>(handles_.size() - 1);
    }
    HANDLE get(int fd) {
        const std::lock_guard lock(mutex_);
        if (fd < 0 || static_cast<std::size_t>(fd) >= handles_.size()) return INVALID_HANDLE_VALUE;
        return handles_[static_cast<std::size_t>(fd)];
    }
    HANDLE take(int fd) {
        const std::lock_guard lock(mutex_);
        if (fd < 0 || static_cast<std::size_t>(fd) >= handles_.size()) return INVALID_HANDLE_VALUE;
        const HANDLE handle = handles_[static_cast<std::size_t>(fd)];
        handles_[static_cast<std::size_t>(fd)] = INVALID_HANDLE_VALUE;
        return handle;
    }

  private:
    static constexpr std::size_t firstFree = 3;
    std::mutex mutex_;
    std::vector<HANDLE> handles_ = std::vector<HANDLE>(firstFree, INVALID_HANDLE_VALUE);
};

Handles& handles() {
    static Handles table;
    return table;
}

int refused() {
    errno = static_cast<int>(GetLastError());
    return -1;
}

// Others may read and write the file while it is open here, as the game's
// DOS opened it; nobody may delete or rename it meanwhile.
constexpr DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

DWORD accessOf(int flags) {
    switch (flags & O_ACCMODE) {
        case O_WRONLY:
            return GENERIC_WRITE;
        case O_RDWR:
            return GENERIC_READ | GENERIC_WRITE;
        default:
            return GENERIC_READ;
    }
}

DWORD accessOf(FileCalls::Access access) {
    switch (access) {
        case FileCalls::Access::readWrite:
            return GENERIC_READ | GENERIC_WRITE;
        case FileCalls::Access::writeOnly:
            return GENERIC_WRITE;
        case FileCalls::Access::readOnly:
            break;
    }
    return GENERIC_READ;
}

DWORD dispositionOf(int flags) {
    if ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) return CREATE_NEW;
    if ((flags & O_CREAT) != 0) return (flags & O_TRUNC) != 0 ? CREATE_ALWAYS : OPEN_ALWAYS;
    return (flags & O_TRUNC) != 0 ? TRUNCATE_EXISTING : OPEN_EXISTING;
}

HANDLE openByName(const char* path, DWORD access, DWORD disposition) {
    // Directories open only with backup semantics; their type then refuses them.
    return CreateFileW(windows::widen(path).c_str(), access, sharing, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

int statusOf(HANDLE handle, struct stat* status) {
    BY_HANDLE_FILE_INFORMATION info{};
    const DWORD type = GetFileType(handle);
    *status = {};
    if (type != FILE_TYPE_DISK) {
        status->st_mode = type == FILE_TYPE_CHAR ? S_IFCHR : S_IFIFO;
        return 0;
    }
    if (!GetFileInformationByHandle(handle, &info)) return refused();
    const bool directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status->st_mode = static_cast<unsigned short>(directory ? S_IFDIR : S_IFREG);
    status->st_mode |= S_IREAD;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0) status->st_mode |= S_IWRITE;
    status->st_size =
        static_cast<off_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    // The volume and the file's index name the file. The index is wider than
    // ino_t here; the file is held open without delete sharing anyway, so its
    // name cannot come to lead elsewhere while it is open.
    status->st_dev = info.dwVolumeSerialNumber;
    status->st_ino = static_cast<ino_t>(info.nFileIndexLow ^ info.nFileIndexHigh);
    status->st_nlink = static_cast<short>(info.nNumberOfLinks);
    return 0;
}

OVERLAPPED at(off_t offset) {
    OVERLAPPED position{};
    const auto where = static_cast<uint64_t>(offset);
    position.Offset = static_cast<DWORD>(where & 0xFFFFFFFF);
    position.OffsetHigh = static_cast<DWORD>(where >> 32);
    return position;
}

DWORD chunk(size_t count) {
    return static_cast<DWORD>(std::min<size_t>(count, 1u << 30));
}

}  // namespace

int FileCalls::open(const char* path, int flags, mode_t) {
    const HANDLE handle = openByName(path, accessOf(flags), dispositionOf(flags));
    if (handle == INVALID_HANDLE_VALUE) return refused();
    return handles().add(handle);
}

ssize_t FileCalls::pread(int fd, void* buffer, size_t count, off_t offset) {
    OVERLAPPED position = at(offset);
    DWORD got = 0;
    if (!ReadFile(handles().get(fd), buffer, chunk(count), &got, &position)) {
        if (GetLastError() == ERROR_HANDLE_EOF) return 0;
        return refused();
    }
    return static_cast<ssize_t>(got);
}

ssize_t FileCalls::pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    OVERLAPPED position = at(offset);
    DWORD put = 0;
    if (!WriteFile(handles().get(fd), buffer, chunk(count), &put, &position)) return refused();
    return static_cast<ssize_t>(put);
}

int FileCalls::fsync(int fd) {
    return FlushFileBuffers(handles().get(fd)) ? 0 : refused();
}

int FileCalls::fstat(int fd, struct stat* status) {
    return statusOf(handles().get(fd), status);
}

int FileCalls::stat(const char* path, struct stat* status) {
    const HANDLE handle = openByName(path, 0, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) return refused();
    const int result = statusOf(handle, status);
    const DWORD error = GetLastError();
    CloseHandle(handle);
    SetLastError(error);
    return result;
}

int FileCalls::ftruncate(int fd, off_t length) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = length;
    return SetFileInformationByHandle(handles().get(fd), FileEndOfFileInfo, &end, sizeof end)
               ? 0
               : refused();
}

int FileCalls::close(int fd) {
    const HANDLE handle = handles().take(fd);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = ERROR_INVALID_HANDLE;
        return -1;
    }
    return CloseHandle(handle) ? 0 : refused();
}

// A handle that may only ask about the file: it reads and writes nothing,
// so no other program's sharing refuses it.
int FileCalls::openForCheck(const char* path) {
    const HANDLE handle = openByName(path, 0, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) return refused();
    return handles().add(handle);
}

// ReOpenFile opens the very file behind the checked handle, whatever its
// name leads to now; a system without it opens by name, and the caller's
// identity check refuses a stranger.
int FileCalls::reopen(int checked, const char* path, Access access) {
    HANDLE handle = ReOpenFile(handles().get(checked), accessOf(access), sharing, 0);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_CALL_NOT_IMPLEMENTED)
        handle = openByName(path, accessOf(access), OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) return refused();
    return handles().add(handle);
}

void FileCalls::makeBlocking(int) {}  // a disk file's handle never is otherwise

// One byte far past any end of file is locked: Win32's locks are mandatory,
// and one on the records would refuse this program's own reads and writes.
int FileCalls::lockExclusive(int fd) {
    OVERLAPPED pastTheEnd{};
    pastTheEnd.OffsetHigh = 0x7FFFFFFF;
    if (LockFileEx(handles().get(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &pastTheEnd))
        return 0;
    return refused();
}

// Win32 names no holder of a lock; the message goes without.
long FileCalls::lockHolder(const char*) {
    return 0;
}

FileCalls& FileCalls::system() {
    static FileCalls calls;
    return calls;
}

}  // namespace dos
