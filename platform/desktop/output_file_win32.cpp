// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Output files on Windows' handles: the Windows form of output_file.cpp. The file is created with
// CREATE_NEW, which opens nothing that is already at the name (a link included), marked for
// removal until it is kept, then renamed or removed through its own handle, never by its name: the race that POSIX
// leaves between the look and the removal does not exist here. The folder is held open without FILE_SHARE_DELETE, so
// that it is neither renamed nor removed meanwhile. The descriptor is msvcrt's, over that same handle.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include "platform/desktop/output_file.h"
#include "platform/desktop/utf16.h"

namespace desktop {
namespace {

constexpr int freshNameTries = 100;

// Windows' error as the errno that the messages name.
int errnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_DIRECTORY: return ENOTDIR;
    default: return EIO;
    }
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// With the folder's own kind of separator: "C:/work" stays in slashes.
std::string joinPath(const std::string& directory, const std::string& name) {
    if (directory.empty() || isSeparator(directory.back())) return directory + name;
    const std::size_t separator = directory.find_last_of("/\\");
    return directory + (separator == std::string::npos ? '\\' : directory[separator]) + name;
}

// The folder and the name of a path; a bare name lies in the current directory.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? path.substr(0, 1) : path.substr(0, slash), path.substr(slash + 1)};
}

// A hidden name of its own length, hard to guess; CREATE_NEW decides whether it is free.
std::string freshName() {
    static std::mt19937 generator{std::random_device{}()};
    char name[32];
    std::snprintf(name, sizeof name, ".kestrel4-%08x", static_cast<unsigned>(generator()));
    return name;
}

// What is at `path`, followed through a link: a device (NUL, COM1) or a pipe is no regular file.
EntryKind kindAt(const std::wstring& path) {
    const HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return EntryKind::missing;  // a link that leads nowhere
    BY_HANDLE_FILE_INFORMATION information{};
    EntryKind kind = EntryKind::other;
    if (GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &information))
        kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::directory
                                                                              : EntryKind::regularFile;
    CloseHandle(handle);
    return kind;
}

// The same file or folder whatever path names it: its volume and its index there.
bool sameEntry(HANDLE one, HANDLE other) {
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    return GetFileInformationByHandle(one, &a) && GetFileInformationByHandle(other, &b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

bool sameFolder(HANDLE held, const std::string& other) {
    const HANDLE folder = CreateFileW(utf16Of(other).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return false;
    const bool same = sameEntry(held, folder);
    CloseHandle(folder);
    return same;
}

// Names in a folder, as Windows' file systems compare them: without regard to case.
bool sameName(const std::string& one, const std::string& other) {
    const std::wstring a = utf16Of(one), b = utf16Of(other);
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

HANDLE handleOf(int descriptor) { return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); }

// Windows removes a file so marked when its last handle closes, however the process ends.
bool markForRemoval(int descriptor, bool removed) {
    FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(removed)};
    return SetFileInformationByHandle(handleOf(descriptor), FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// The absolute name of an open folder, for messages, without the \\?\ that Windows puts before it.
std::string absoluteName(HANDLE folder, const std::string& given) {
    const DWORD length = GetFinalPathNameByHandleW(folder, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return given;
    std::wstring name(length, L'\0');
    const DWORD written =
        GetFinalPathNameByHandleW(folder, name.data(), length, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (written == 0 || written >= length) return given;
    name.resize(written);
    if (name.rfind(L"\\\\?\\UNC\\", 0) == 0) return "\\\\" + utf8Of(name.substr(8));
    if (name.rfind(L"\\\\?\\", 0) == 0) return utf8Of(name.substr(4));
    return utf8Of(name);
}

}  // namespace

// Windows removes the files not kept yet by itself: each is marked for removal until keep().
void removeUnkeptFilesNow() {}

OutputFile OutputFile::createFirstFree(const std::string& directory, const std::function<std::string(int)>& nameOf,
                                       int last, const std::optional<std::string>& reserved) {
    OutputFile file;
    const std::string folder = file.openDirectory(directory);
    if (!file.holdsDirectory()) {
        file.path_ = joinPath(folder, nameOf(1));
        return file;
    }
    // The reserved name counts only in its own folder, whatever path names that folder.
    std::optional<std::string> reservedName;
    if (reserved) {
        const auto [reservedFolder, name] = splitPath(*reserved);
        if (sameFolder(handleOf(file.directory_), reservedFolder)) reservedName = name;
    }
    for (int number = 1; number <= last; ++number) {
        file.path_ = joinPath(folder, nameOf(number));
        if (nameOf(number) == reservedName) {
            file.error_ = EEXIST;
            continue;
        }
        if (file.createAs(nameOf(number)) || file.error_ != EEXIST) break;
    }
    return file;
}

OutputFile OutputFile::replacing(const std::string& path) {
    OutputFile file;
    const auto [directory, name] = splitPath(path);
    const std::string folder = file.openDirectory(directory);
    file.path_ = file.holdsDirectory() ? joinPath(folder, name) : path;  // a folder not found: the path as given
    file.replacedName_ = name;
    if (name.empty()) file.error_ = EISDIR;
    if (!file.holdsDirectory() || name.empty() || !file.mayReplace()) return file;
    for (int attempt = 0; attempt < freshNameTries; ++attempt)
        if (file.createAs(freshName()) || file.error_ != EEXIST) break;
    return file;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      name_(std::move(other.name_)),
      replacedName_(std::move(other.replacedName_)),
      directory_(std::exchange(other.directory_, -1)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      error_(other.error_),
      refusal_(other.refusal_),
      unkeptSlot_(other.unkeptSlot_),
      device_(other.device_),
      inode_(other.inode_) {}

OutputFile::~OutputFile() {
    if (isOpen()) removeIfStillOurs();
    closeAll();
}

// Through the handle itself, in pieces that WriteFile's DWORD count takes.
int OutputFile::write(const std::uint8_t* bytes, std::size_t count) {
    constexpr std::size_t largestPiece = std::size_t{1} << 30;
    while (count > 0) {
        DWORD written = 0;
        const auto piece = static_cast<DWORD>(std::min(count, largestPiece));
        if (!WriteFile(handleOf(descriptor_), bytes, piece, &written, nullptr)) return errnoOf(GetLastError());
        if (written == 0) return ENOSPC;  // a regular file that takes nothing is full
        bytes += written;
        count -= written;
    }
    return 0;
}

bool OutputFile::keep() {
    if (!isOpen()) return false;
    error_ = finish();
    if (error_ != 0) removeIfStillOurs();
    closeAll();
    return error_ == 0;
}

// Unmarks the file, flushes and renames a replacement through its handle, then closes it. The
// rename replaces what is at the name, a link included, and never follows it.
int OutputFile::finish() {
    if (!markForRemoval(descriptor_, false)) return errnoOf(GetLastError());
    if (!replacedName_.empty()) {
        const HANDLE handle = handleOf(descriptor_);
        if (!FlushFileBuffers(handle)) return errnoOf(GetLastError());
        // Looked at again: what was put at the path during the run is refused as at the start.
        if (!mayReplace()) return error_;
        const std::wstring target = utf16Of(path_);
        std::vector<std::uint8_t> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
        auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        rename->ReplaceIfExists = TRUE;
        rename->RootDirectory = nullptr;
        rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
        std::copy(target.begin(), target.end(), rename->FileName);
        if (!SetFileInformationByHandle(handle, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())))
            return errnoOf(GetLastError());
        replacedName_.clear();  // renamed: no longer a file to remove by itself
    }
    if (_close(std::exchange(descriptor_, -1)) != 0) return errno;
    return 0;
}

// Windows' look at the path: a link (a reparse point) is judged by what it leads to; no folder
// keeps an entry for its owner as a sticky one does.
bool OutputFile::replacesTheSameAs(const OutputFile& other) const {
    return holdsDirectory() && other.holdsDirectory() && !replacedName_.empty() && !other.replacedName_.empty() &&
           sameName(replacedName_, other.replacedName_) && sameEntry(handleOf(directory_), handleOf(other.directory_));
}

bool OutputFile::mayReplace() {
    EntryAtPath entry;
    const std::wstring target = utf16Of(path_);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        entry.isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entry.kind = kindAt(target);
    } else if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND) {
        error_ = errnoOf(error);
        return false;
    }
    refusal_ = refusalToReplace(entry);
    if (refusal_ == Refusal::none) return true;
    error_ = refusal_ == Refusal::directory ? EISDIR : EPERM;
    return false;
}

std::string OutputFile::openDirectory(const std::string& directory) {
    const HANDLE folder = CreateFileW(utf16Of(directory).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        error_ = errnoOf(GetLastError());
        return directory;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(folder, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        error_ = ENOTDIR;
        CloseHandle(folder);
        return directory;
    }
    directory_ = _open_osfhandle(reinterpret_cast<intptr_t>(folder), _O_RDONLY);
    if (directory_ < 0) {
        error_ = EMFILE;
        CloseHandle(folder);
        return directory;
    }
    return absoluteName(folder, directory);
}

bool OutputFile::createAs(const std::string& name) {
    const HANDLE handle = CreateFileW(utf16Of(joinPath(splitPath(path_).first, name)).c_str(), GENERIC_WRITE | DELETE,
                                      0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error_ = errnoOf(GetLastError());
        return false;
    }
    descriptor_ = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor_ < 0) {
        CloseHandle(handle);
        error_ = EMFILE;
        return false;
    }
    error_ = 0;
    name_ = name;
    // Until keep(), so that an end that runs no destructor (a second Ctrl+C, a crash, a kill)
    // leaves no new file either; where it cannot be marked, the destructor still removes it.
    markForRemoval(descriptor_, true);
    return true;
}

// Marked for removal through its own handle: the file that goes is this one, whatever is at its
// name by now.
void OutputFile::removeIfStillOurs() {
    if (descriptor_ >= 0) markForRemoval(descriptor_, true);
}

void OutputFile::closeAll() {
    for (int* descriptor : {&descriptor_, &directory_})
        if (*descriptor >= 0) _close(std::exchange(*descriptor, -1));
}

}  // namespace desktop
