// Folders in a shared parent (the user's temporary folder) that only this process's own identity
// may change, for a program to run a copy of itself from, and their removal afterwards.
//
// Promises: a folder is made new, under a name nobody can guess beforehand, with a protected DACL
// that grants full access to one identity and no one else (inherited ACEs are cut off): the
// administrators and the system where the process runs with the Administrators group enabled
// (then the user's other, unelevated programs cannot change it), the user alone otherwise. The
// copy is made new in it, never over a file that is there. Everything is done through handles
// opened relative to handles: the folder is held (not shared for deletion, so neither it nor
// anything above it can be renamed away) until the caller lets it go.
// Removal opens every folder and file it deletes without following reparse points, refuses those
// that are one, and deletes through the handle it checked, so that a junction swapped in after a
// look never turns into deletions somewhere else.
// Trusts: ntdll (in every process) for the relative opens; the parent's own path as given.
#pragma once

#include <windows.h>

#include <string>

#include "base/result.h"

namespace mv::win {

class PrivateFolder {
public:
    // Makes parent\<prefix><32 random hex digits>.
    static Result<PrivateFolder> create(const std::wstring& parent, const std::wstring& prefix);

    PrivateFolder(PrivateFolder&& other) noexcept;
    PrivateFolder& operator=(PrivateFolder&& other) noexcept;
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    // Lets the folder go; it stays on the disk.
    ~PrivateFolder();

    const std::wstring& path() const { return path_; }
    // Writes a copy of the file `source` into the folder as `name`, a file that must not be there.
    Status copy_in(const std::wstring& source, const std::wstring& name);
    // Deletes what copy_in wrote and the folder, through the folder's handle.
    void remove();

private:
    PrivateFolder(HANDLE folder, std::wstring path) : folder_(folder), path_(std::move(path)) {}

    HANDLE folder_ = INVALID_HANDLE_VALUE;
    std::wstring path_;
};

// Deletes parent\<prefix>* folders (all but the one named `keep`) with the files in them, leaving
// any file that cannot be deleted (a copy that still runs) and the folder around it for later.
void remove_private_folders(const std::wstring& parent, const std::wstring& prefix, const std::wstring& keep);

}  // namespace mv::win
