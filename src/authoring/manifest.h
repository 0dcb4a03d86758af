// The mod manifest: a JSON file from which the tool builds an installer package. Its format is
// described in docs/manifest.md. Every field is checked before anything is written.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "authoring/findings.h"
#include "base/result.h"
#include "games/data_files.h"
#include "games/games.h"
#include "package/package.h"
#include "platform/files.h"

namespace mv::authoring {

// A data block taken from a file next to the manifest.
struct FileBlock {
    std::string path;  // as given, resolved against the manifest's folder
    std::uint32_t size = 0;
};

struct Manifest {
    int game_index = kSanAndreas;
    PackageHeader header;  // counts filled from the lists below
    std::vector<std::pair<FixedText<4>, FileBlock>> thumbnails;
    struct Import {
        LengthText archive_path;
        std::string entry_name;
        FileBlock data;
    };
    std::vector<Import> img_imports;
    std::vector<ImgRemoveRecord> img_removes;
    struct Copy {
        LengthText path;
        FileBlock data;
        std::uint8_t delete_on_uninstall = 0;
    };
    std::vector<Copy> file_copies;
    std::vector<FileDeleteRecord> file_deletes;
    std::vector<TextEditRecord> text_edits;
    std::vector<SettingsLineRecord> settings_lines;
    FileBlock toolbar_a;  // empty path: no program (size 0)
    FileBlock toolbar_b;
};

// The manifest's word for a data file ("file_type"): its name in San Andreas ("handling.cfg").
std::string_view data_file_word(DataFileKind kind);
// Every data file's word, in the order of their numbers.
std::span<const std::string_view> data_file_words();

// The manifest's text as JSON; a syntax error says where ("not valid JSON: parse error at line 5,
// column 3: ..."), as the parser found it.
Result<nlohmann::json> parse_manifest_json(const std::string& json_text);

// The folder a manifest's relative paths are resolved against: the part of its path before the
// last separator ("." for a bare name, the root for a file in it).
std::string folder_of(const std::string& path);

// "installer.exe" in the folder of `executable`: the stub the release kit ships beside the tool and
// the studio. Empty when `executable` is empty.
std::string stub_beside(const std::string& executable);

// Reads and checks a manifest. Paths of data files are resolved against the manifest's folder;
// game_index selects the form of IMG entry names.
Result<Manifest> read_manifest(FileSystem& fs, const std::string& manifest_path, int game_index);
Result<Manifest> parse_manifest(FileSystem& fs, const std::string& json_text, const std::string& base_folder,
                                int game_index);
// The same, a refusal given as the finding it is: its place (the value, "img_imports[1].file"), its
// code and arguments, the text of which parse_manifest's message ends with.
std::variant<Manifest, Finding> parse_manifest_or_finding(FileSystem& fs, const std::string& json_text,
                                                          const std::string& base_folder, int game_index);

// What an installer built from the manifest holds, read back as the installer reads it, without
// writing one: the same writer lays the package out in memory, where a data block is a hole of its
// size, so no data file is read or held. Places and sizes of the blocks are exact. Fails as the
// build would (a record the package cannot hold) and for a data file whose size changed since the
// manifest was read.
Result<PackageContents> package_of(FileSystem& fs, const Manifest& manifest);

// Writes stub + package to out_path through a temporary file, so a failure leaves nothing behind.
Status write_installer(FileSystem& fs, const std::string& stub_path, const Manifest& manifest,
                       const std::string& out_path);

}  // namespace mv::authoring
