// Installers for tests: a stand-in stub carrying the stub constants, and a package behind it built
// from plain lists, so that a test names only the records it is about.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "package/package.h"

namespace mv::test {

constexpr std::uint64_t kStandInStubSize = 4096;

// An IMG entry to import, or to remove (its data unused).
struct PackageEntry {
    std::string archive, name, data;
};

// A loose file to copy into the game folder.
struct PackageFile {
    std::string path, data;
    std::uint8_t delete_on_uninstall = 1;
};

struct PackageBuilder {
    std::string mod_name = "Test mod";
    std::optional<std::string> description = "A mod for tests";  // nothing: L = 0
    std::string model = "Admiral";
    std::string author = "Tester", email, site, converter, uploader;
    std::int8_t mode = kInstallerMode;
    std::vector<std::string> thumbnails;  // the pictures' bytes, each stored as a "jpg"
    std::vector<PackageEntry> imports;
    std::vector<PackageEntry> removes;
    std::vector<PackageFile> copies;
    std::vector<std::string> deletes;
    std::vector<TextEditRecord> edits;
    std::vector<SettingsLineRecord> lines;
    std::string toolbar_a = "TOOLBAR-A", toolbar_b = "TOOLBAR-B";

    // Writes the installer to `path` and returns the path. The package begins at `stub_size`, the
    // stub's constants say so; a `total_size` beyond the package's end grows the file behind it,
    // sparse where the file system allows, to make a large installer cheaply.
    std::string write(const std::string& path, std::uint64_t stub_size = kStandInStubSize,
                      std::uint64_t total_size = 0) const;
};

// The bytes of a file the game reads under `name`: for a model file's name (.dff, .txd, .col), a
// small one of that kind labelled with `label` (the installer refuses anything else under such a
// name), the same for every name of the kind, at least `size` bytes; for other names `label` itself.
std::string model(const std::string& name, const std::string& label, std::size_t size = 0);

// A text-edit record for the data file at `path`.
TextEditRecord edit(const std::string& path, std::vector<TextEditRule> rules);

}  // namespace mv::test
