// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The files that kestrel4 writes, each written only through the descriptor that created it and
// never opened again by name: whatever someone puts at the path meanwhile (a link to another
// user's file) is neither written nor removed.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace desktop {

// A file being written. Until keep() succeeds it is removed when the object goes, and only while
// its name still holds this very file (device and inode), so that a file put there since stays.
class OutputFile {
public:
    // A new file in `directory` under the first free name of nameOf(1) .. nameOf(last), created
    // with O_EXCL: an existing file or link is skipped, never opened. When every name is taken
    // the file is not open, error() is EEXIST and path() names the last.
    static OutputFile createFirstFree(const std::string& directory, const std::function<std::string(int)>& nameOf,
                                      int last);
    // The whole contents of `path`, old or new: written under a fresh name in the same folder,
    // then synced and renamed over `path` by keep(), so that no reader meets half a file and a
    // link at `path` is replaced, not followed.
    static OutputFile replacing(const std::string& path);

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    ~OutputFile();

    bool isOpen() const { return descriptor_ >= 0; }
    int descriptor() const { return descriptor_; }
    // The folder, absolute once opened (links resolved), joined with the name.
    const std::string& path() const { return path_; }
    int error() const { return error_; }  // why it is not open, or why keep() failed

    // All of the bytes, through the descriptor: 0, or the errno of the write that failed.
    int write(const std::uint8_t* bytes, std::size_t count);

    // Closes the file and keeps it under path(); false when a step fails (error() says why), and
    // the file is then removed.
    bool keep();

private:
    OutputFile() = default;
    // Holds the folder open; its absolute name, or as given when it cannot be opened.
    std::string openDirectory(const std::string& directory);
    bool holdsDirectory() const { return directory_ >= 0; }
    bool createAs(const std::string& name);
    // Syncs (a replacement), closes, renames (a replacement): the errno of the step that failed, or 0.
    int finish();
    void removeIfStillOurs();
    void closeAll();

    std::string path_;
    std::string name_;          // the name in the directory that the descriptor was created under
    std::string replacedName_;  // replacing: the name that keep() renames it to
    int directory_ = -1;        // the folder, held open so that a later rename of a parent changes nothing
    int descriptor_ = -1;
    int error_ = 0;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

}  // namespace desktop
