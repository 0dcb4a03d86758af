// Helpers shared by the unit tests: scratch folders and the game's reference data.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "base/bytes.h"

namespace mv::test {

// A fresh folder removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder as the core names paths (UTF-8).
    const std::string& path() const { return path_; }
    // A path inside it; `relative` uses backslashes like the installer's own paths.
    std::string file(const std::string& relative) const;
    std::filesystem::path native() const { return native_; }

private:
    std::filesystem::path native_;
    std::string path_;
};

// Folder of the game's stock files and sample archives, or empty when it is not on this machine.
std::string reference_dir();
// Skips the current test with a clear message when the reference data is absent.
#define MV_REQUIRE_REFERENCE()                                                                  \
    do {                                                                                        \
        if (::mv::test::reference_dir().empty())                                                \
            GTEST_SKIP() << "the game's reference data (../shared/reference) is not on this machine"; \
    } while (0)

Bytes read_file(const std::string& path);
// The file's bytes as a string, for comparing with text.
std::string read_text(const std::string& path);
void write_file(const std::string& path, const Bytes& data);
void write_file(const std::string& path, const std::string& data);

// A stand-in for the Windows stub as the release ships it, with no package behind it: some code
// bytes, then the stub's constants (its game row and its own length as the package offset).
void write_bare_stub(const std::string& path, int game_index = 2);

// A path as the core writes it (backslashes), for std::filesystem on this system.
std::filesystem::path native_path(std::string path);

// Every file below the folder (a core path) with its bytes, by its path relative to the folder
// with forward slashes.
std::map<std::string, std::string> folder_contents(const std::string& folder);

}  // namespace mv::test
