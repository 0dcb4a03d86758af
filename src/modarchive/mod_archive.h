// Reading a mod as it is downloaded: a .zip, .7z or .rar archive, extracted into a work folder
// from which the importer reads it as it reads a mod's folder. (Not the game's IMG archive, which
// is src/archive.)
//
// What it promises:
// - Nothing is written outside the work folder, and nothing in it but regular files and folders
//   named by the archive's members: every member name becomes a relative path that must pass
//   check_relative_path (no absolute path, drive, "..", colon or device name) and Windows' rules
//   for file names; symbolic links, hard links and devices are refused, and so are two members
//   that would be one file on Windows (names that differ only in case).
// - Sizes are counted as the bytes come out, never taken from a header: a member is refused the
//   moment the total would pass `max_total_bytes`, or the bytes written would pass `max_ratio`
//   times the bytes read from the archive file so far (past a first `ratio_grace_bytes`), or the
//   archive has more than `max_members` members.
// - Encrypted members and volumes of multi-volume archives are refused, naming the member or the
//   volume; a cut or damaged archive is refused with what the decoder said, and where.
// - After a refusal the work folder is as it was before the call (it did not exist, or was empty):
//   what was extracted is removed again. A caller who cannot remove it (the process was killed)
//   deletes the folder whole, which is why it must be a fresh one.
// - Member names come out as UTF-8 whatever code page the archive was written in (the rule is at
//   `zip_name_code_page` in mod_archive.cpp): 7z and RAR 5 store Unicode, zip names flagged
//   UTF-8 are UTF-8, zip names not flagged are taken as UTF-8 when they all are valid UTF-8, else
//   as CP866 or Windows-1251 by which reads as more Cyrillic letters; RAR 4 names without their
//   Unicode form are CP866, the DOS code page WinRAR writes there.
//
// - Memory stays bounded by the caps, not by the archive: data streams through 64 KiB; the zip
//   directory is read whole up to 64 MiB. A decoder's dictionary is as large as the archive
//   declares (LZMA up to 4 GiB, as 7-Zip's largest settings use 1.5 GiB): liblzma reserves it but
//   fills it only as far as data comes out; where it cannot be reserved (32-bit Windows) the
//   member is refused as damaged.
//
// What it trusts: nothing in the archive. It trusts the file system it is given and that no other
// program writes into the work folder while it runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/files.h"

namespace mv {

struct ModArchiveLimits {
    std::uint64_t max_total_bytes = std::uint64_t{2} << 30;  // 2 GiB written in all
    // Bytes written per byte read from the archive file. Deflate cannot pass about 1030; honest
    // mods' textures, models and padded archives stay far below 100.
    std::uint64_t max_ratio = 200;
    std::uint64_t ratio_grace_bytes = std::uint64_t{64} << 20;  // written before the ratio applies
    std::uint32_t max_members = 20000;
    std::size_t max_name_bytes = 1024;  // of a member's name as UTF-8
};

struct ExtractedMember {
    std::string path;        // relative to the work folder: UTF-8 with backslashes, "models\\car.dff"
    std::string name;        // the member's name as the archive writes it, decoded to UTF-8
    std::uint64_t size = 0;  // bytes written
};

struct ExtractedArchive {
    std::string work_folder;
    std::string format;                    // "zip", "7z" or "rar"
    std::vector<ExtractedMember> members;  // the regular files, in the archive's order
    std::vector<std::string> folders;      // every folder made below the work folder (relative)
};

// Extracts the archive at `archive_path` into `work_folder`, which must not exist or be empty.
// Errors say which archive and member and why, with a code: ErrorCode::bad_path, link, encrypted,
// too_large, multi_volume, damaged (a cut or broken archive, or none of the three formats), or the
// file system's own.
Result<ExtractedArchive> extract_mod_archive(FileSystem& fs, const std::string& archive_path,
                                             const std::string& work_folder,
                                             const ModArchiveLimits& limits = {});

// A member's name as a path relative to the work folder (UTF-8 with backslashes), or why not.
// `what` opens the message ("mod.zip: member").
Result<std::string> member_relative_path(const std::string& name, const ModArchiveLimits& limits,
                                         const std::string& what);

}  // namespace mv
