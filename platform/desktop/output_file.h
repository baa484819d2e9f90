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
#include <optional>
#include <string>

namespace desktop {

// What a new file would be renamed over, as the system's own look at the path finds it: the
// decision below is the same on every system.
enum class EntryKind { missing, regularFile, directory, other };  // other: a FIFO, a device, a socket
struct EntryAtPath {
    EntryKind kind = EntryKind::missing;  // for a link, what it leads to (missing: nowhere)
    bool isLink = false;
    // The folder lets only an entry's owner, the folder's owner and the administrator replace it
    // (sticky, as /tmp), and the user is none of them.
    bool keptForItsOwner = false;
};

enum class Refusal {
    none,
    directory,        // a rename cannot replace it
    notRegularFile,   // a FIFO's reader or a device would lose what it holds: never replaced
    anotherUsersFile  // the rename would fail at the end, and the whole recording with it
};

// Whether a new file may be renamed over the entry: a regular file, a link (replaced itself,
// never followed) that leads to one or to nothing, or nothing at all.
Refusal refusalToReplace(const EntryAtPath& entry);

// A file being written. Until keep() succeeds it is removed when the object goes, and only while
// its name still holds this very file (device and inode), so that a file put there since stays.
// So it is when a signal ends the process: see removeUnkeptFilesNow.
class OutputFile {
public:
    // A new file in `directory` under the first free name of nameOf(1) .. nameOf(last), created
    // with O_EXCL: an existing file or link is skipped, never opened, and so is `reserved`, the
    // path of a file that another OutputFile will be renamed to. When every name is taken the
    // file is not open, error() is EEXIST and path() names the last.
    static OutputFile createFirstFree(const std::string& directory, const std::function<std::string(int)>& nameOf,
                                      int last, const std::optional<std::string>& reserved = std::nullopt);
    // The whole contents of `path`, old or new: written under a fresh short name in the same
    // folder, then synced and renamed over `path` by keep(), so that no reader meets half a file
    // and a link at `path` is replaced, not followed. What refusalToReplace refuses at `path` is
    // refused here, before anything is made, and again at keep().
    static OutputFile replacing(const std::string& path);

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    ~OutputFile();

    bool isOpen() const { return descriptor_ >= 0; }
    int descriptor() const { return descriptor_; }
    // The folder, absolute once opened (links resolved), joined with the name.
    const std::string& path() const { return path_; }
    int error() const { return error_; }  // why it is not open, or why keep() failed: an errno
    // The same in words for a message: the errno's, or the refusal's.
    std::string reason() const;

    // All of the bytes, through the descriptor: 0, or the errno of the write that failed.
    int write(const std::uint8_t* bytes, std::size_t count);

    // Closes the file and keeps it under path(); false when a step fails (error() says why), and
    // the file is then removed.
    bool keep();

    // Whether both replace one name in one folder, however their paths spell it: the one kept
    // last would take the place of the other.
    bool replacesTheSameAs(const OutputFile& other) const;

private:
    OutputFile() = default;
    // Holds the folder open; its absolute name, or as given when it cannot be opened.
    std::string openDirectory(const std::string& directory);
    bool holdsDirectory() const { return directory_ >= 0; }
    bool createAs(const std::string& name);
    // Sets refusal_ and error_ when what is at replacedName_ may not be replaced.
    bool mayReplace();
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
    Refusal refusal_ = Refusal::none;
    int unkeptSlot_ = -1;  // its place among the files that a signal removes, or -1
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// Removes every file that is being written and not kept yet, each only while its name still
// holds it; async-signal-safe, for a handler that ends the process: a recording cut short by a
// signal leaves the old file at its path, and no new file beside it.
void removeUnkeptFilesNow();

}  // namespace desktop
