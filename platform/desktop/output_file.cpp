// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// Output files on POSIX descriptors: every step after the creation goes through the folder's
// descriptor and the file's own, never through the path again.
#include "platform/desktop/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

// A hidden name beside `name`, hard to guess; O_EXCL decides whether it is free.
std::string freshNameFor(const std::string& name) {
    static std::mt19937_64 generator{std::random_device{}()};
    return "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(generator() % 1'000'000'000);
}

}  // namespace

OutputFile OutputFile::createFirstFree(const std::string& directory, const std::function<std::string(int)>& nameOf,
                                       int last) {
    OutputFile file;
    const std::string folder = file.openDirectory(directory);
    if (!file.holdsDirectory()) {
        file.path_ = joinPath(folder, nameOf(1));
        return file;
    }
    for (int number = 1; number <= last; ++number) {
        file.path_ = joinPath(folder, nameOf(number));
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
    if (!file.holdsDirectory() || name.empty()) return file;
    for (int attempt = 0; attempt < freshNameTries; ++attempt)
        if (file.createAs(freshNameFor(name)) || file.error_ != EEXIST) break;
    return file;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      name_(std::move(other.name_)),
      replacedName_(std::move(other.replacedName_)),
      directory_(std::exchange(other.directory_, -1)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      error_(other.error_),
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

int OutputFile::finish() {
    const bool replaces = !replacedName_.empty();
    if (replaces && ::fsync(descriptor_) != 0) return errno;
    if (::close(std::exchange(descriptor_, -1)) != 0) return errno;
    if (replaces && ::renameat(directory_, name_.c_str(), directory_, replacedName_.c_str()) != 0) return errno;
    return 0;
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
    return true;
}

// Another user who can write to the folder may have put a file of theirs at the name: that one
// stays. What remains between the look and the removal is a name that they could remove themselves.
void OutputFile::removeIfStillOurs() {
    struct stat status {};
    if (::fstatat(directory_, name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (status.st_dev == device_ && status.st_ino == inode_) ::unlinkat(directory_, name_.c_str(), 0);
}

void OutputFile::closeAll() {
    for (int* descriptor : {&descriptor_, &directory_})
        if (*descriptor >= 0) ::close(std::exchange(*descriptor, -1));
}

}  // namespace desktop
