// A stand-in for a game folder, for tests and the demo: a VER2 models\gta3.img that holds a model
// and a texture entry for every vehicle and weapon of the catalogue, and the four data files the
// installer edits (copies of the stock files when a folder of them is given, otherwise files built
// from the catalogue in the game's own layout).
#pragma once

#include <string>

#include "base/result.h"
#include "platform/files.h"

namespace mv::tool {

struct FakeGameOptions {
    // Folder holding the stock vehicles.ide, handling.cfg, carcols.dat and carmods.dat; empty to
    // build them from the catalogue.
    std::string reference_data;
    // Directory slots left free between the directory and the first data block (0: the first
    // entry added moves the lowest block, as in a packed archive).
    unsigned spare_slots = 0;
    // Also Mod Loader: its loader module, its folder and the plugins for models and data lines
    // (stand-ins of a few bytes: nothing runs them).
    bool mod_loader = false;
    // Entries of the archive in all (0, or no more than the catalogue's: the catalogue's alone). The
    // rest are fillers of 1 to 64 sectors whose data is a hole, so an archive shaped like the
    // game's (16,000 entries, about 1 GB) costs only its directory on a disk with sparse files.
    unsigned archive_entries = 0;
};

Status make_fake_game(FileSystem& fs, const std::string& folder, const FakeGameOptions& options = {});

// Mod Loader's loader module, folder and plugins in a game folder, as stand-ins of a few bytes, and
// the modloader.ini it writes at its first start.
Status add_fake_mod_loader(FileSystem& fs, const std::string& folder);

// The bytes the fake archive holds for an entry name (a whole number of sectors).
std::string fake_entry_content(const std::string& name);

}  // namespace mv::tool
