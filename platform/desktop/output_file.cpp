// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Output files on POSIX descriptors: every step after the creation goes through the folder's
// descriptor and the file's own, never through the path again.
#include "platform/desktop/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>

namespace desktop {
namespace {

constexpr mode_t fileMode = 0644;  // less what the umask takes away
constexpr int freshNameTries = 100;

std::string joinPath(const std::string& directory, const std::string& name) {
    if (directory.empty() || directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

// The folder and the name of a path; a bare name lies in the current directory.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// A hidden name of its own length, hard to guess; O_EXCL decides whether it is free. Short, so
// that every name the file system takes can be replaced: one of 255 bytes too.
std::string freshName() {
    static std::mt19937 generator{std::random_device{}()};
    char name[32];
    std::snprintf(name, sizeof name, ".kestrel4-%08x", static_cast<unsigned>(generator()));
    return name;
}

EntryKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::regularFile;
    if (S_ISDIR(mode)) return EntryKind::directory;
    return EntryKind::other;
}

// The new files not kept yet, where a signal handler can read them: each slot is filled before
// it is marked in use, and marked unused before its folder's descriptor is closed.
struct UnkeptFile {
    volatile std::sig_atomic_t inUse = 0;
    int directory = -1;
    char name[NAME_MAX + 1] = {};
    dev_t device = 0;
    ino_t inode = 0;
};
std::array<UnkeptFile, 8> unkeptFiles;  // a recording and a picture at once need two

int rememberUnkept(int directory, const std::string& name, dev_t device, ino_t inode) {
    for (std::size_t slot = 0; slot < unkeptFiles.size(); ++slot) {
        UnkeptFile& file = unkeptFiles[slot];
        if (file.inUse || name.size() > NAME_MAX) continue;
        file.directory = directory;
        std::memcpy(file.name, name.c_str(), name.size() + 1);
        file.device = device;
        file.inode = inode;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        file.inUse = 1;
        return static_cast<int>(slot);
    }
    return -1;
}

void forgetUnkept(int& slot) {
    if (slot < 0) return;
    unkeptFiles[static_cast<std::size_t>(slot)].inUse = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot = -1;
}

// Another user who can write to the folder may have put a file of theirs at the name: that one
// stays. What remains between the look and the removal is a name that they could remove themselves.
// Async-signal-safe.
void removeIfStill(int directory, const char* name, dev_t device, ino_t inode) {
    struct stat status {};
    if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (status.st_dev == device && status.st_ino == inode) ::unlinkat(directory, name, 0);
}

}  // namespace

void removeUnkeptFilesNow() {
    for (const UnkeptFile& file : unkeptFiles)
        if (file.inUse) removeIfStill(file.directory, file.name, file.device, file.inode);
}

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
    struct stat here {
    }, there{};
    if (reserved && ::fstat(file.directory_, &here) == 0) {
        const auto [reservedFolder, name] = splitPath(*reserved);
        if (::stat(reservedFolder.c_str(), &there) == 0 && here.st_dev == there.st_dev && here.st_ino == there.st_ino)
            reservedName = name;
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
    file.path_ = joinPath(file.openDirectory(directory), name);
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
      unkeptSlot_(std::exchange(other.unkeptSlot_, -1)),
      device_(other.device_),
      inode_(other.inode_) {}

OutputFile::~OutputFile() {
    if (isOpen()) removeIfStillOurs();
    closeAll();
}

int OutputFile::write(const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(descriptor_, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        if (written == 0) return ENOSPC;  // a regular file that takes nothing is full
        bytes += written;
        count -= static_cast<std::size_t>(written);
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

bool OutputFile::replacesTheSameAs(const OutputFile& other) const {
    if (!holdsDirectory() || !other.holdsDirectory() || replacedName_.empty() || replacedName_ != other.replacedName_)
        return false;
    struct stat here {
    }, there{};
    return ::fstat(directory_, &here) == 0 && ::fstat(other.directory_, &there) == 0 && here.st_dev == there.st_dev &&
           here.st_ino == there.st_ino;
}

int OutputFile::finish() {
    const bool replaces = !replacedName_.empty();
    if (replaces && ::fsync(descriptor_) != 0) return errno;
    if (::close(std::exchange(descriptor_, -1)) != 0) return errno;
    if (!replaces) return 0;
    // Looked at again: what was put at the path during the run is refused as at the start.
    if (!mayReplace()) return error_;
    if (::renameat(directory_, name_.c_str(), directory_, replacedName_.c_str()) != 0) return errno;
    return 0;
}

bool OutputFile::mayReplace() {
    EntryAtPath entry;
    struct stat found {};
    if (::fstatat(directory_, replacedName_.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0) {
        entry.isLink = S_ISLNK(found.st_mode);
        struct stat target = found;
        const bool leadsSomewhere = !entry.isLink || ::fstatat(directory_, replacedName_.c_str(), &target, 0) == 0;
        entry.kind = leadsSomewhere ? kindOf(target.st_mode) : EntryKind::missing;
        struct stat folder {};
        const uid_t user = ::geteuid();
        entry.keptForItsOwner = ::fstat(directory_, &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 && user != 0 &&
                                found.st_uid != user && folder.st_uid != user;
    } else if (errno != ENOENT) {
        error_ = errno;
        return false;
    }
    refusal_ = refusalToReplace(entry);
    if (refusal_ == Refusal::none) return true;
    error_ = refusal_ == Refusal::directory ? EISDIR : EPERM;
    return false;
}

std::string OutputFile::openDirectory(const std::string& directory) {
    directory_ = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (directory_ < 0) {
        error_ = errno;
        return directory;
    }
    // The absolute name, for messages: "./kestrel4-0001.png" means nothing to a user who started
    // the program from a menu.
    char* absolute = ::realpath(directory.c_str(), nullptr);
    const std::string folder = absolute ? absolute : directory;
    std::free(absolute);
    return folder;
}

bool OutputFile::createAs(const std::string& name) {
    descriptor_ = ::openat(directory_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileMode);
    struct stat status {};
    if (descriptor_ < 0 || ::fstat(descriptor_, &status) != 0) {
        error_ = errno;
        if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
        return false;
    }
    error_ = 0;
    name_ = name;
    device_ = status.st_dev;
    inode_ = status.st_ino;
    unkeptSlot_ = rememberUnkept(directory_, name_, device_, inode_);
    return true;
}

void OutputFile::removeIfStillOurs() { removeIfStill(directory_, name_.c_str(), device_, inode_); }

void OutputFile::closeAll() {
    forgetUnkept(unkeptSlot_);
    for (int* descriptor : {&descriptor_, &directory_})
        if (*descriptor >= 0) ::close(std::exchange(*descriptor, -1));
}

}  // namespace desktop
