#include "marvenko/fake_game.h"

#include <cstdio>
#include <set>
#include <vector>

#include "archive/img.h"
#include "base/bytes.h"
#include "catalogue/vehicles.h"
#include "datafiles/model_names.h"
#include "games/data_files.h"
#include "install/mod_loader.h"

namespace mv::tool {
namespace {

// One to three sectors, filled with a pattern that names the entry.
std::string content_for(const std::string& name) {
    // An FNV-1a hash of the name, so the content depends on nothing else. The cast to an unsigned
    // byte keeps characters above 127 from giving different results where char is signed.
    std::uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
    // The remainder is 0 to 2, so a hash with remainder 2 gives three sectors. Whole sectors let
    // the directory's size be an exact division later.
    std::size_t sectors = 1 + h % 3;
    std::string s(sectors * kImgSectorSize, '\0');
    std::string tag = "fake " + name + " ";
    // Starts with the readable tag, then bytes that vary with hash and position. The shift stays
    // below 24, within the hash's 32 bits; at i = 30 it is 6.
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = i < tag.size() ? tag[i] : static_cast<char>((h >> (i % 24)) + i);
    return s;
}

std::string build_vehicles_ide() {
    std::string s = "# vehicles made up for tests\r\ncars\r\n";
    for (int i = 0; i < kVehicleRowCount; ++i)
        s += std::string(kVehicleCatalogue[i].ide_prefix) + "\tnull,\tnormal, \t10,\t0,\t0,\t\t-1, 0.7, 0.7,\t\t0\r\n";
    return s + "end\r\n";
}

std::string build_handling_cfg() {
    std::string s = "; handling made up for tests\r\n";
    std::set<std::string> seen;
    for (int i = 0; i < kVehicleRowCount; ++i) {
        std::string name = kVehicleCatalogue[i].handling_name;
        // Rows can share a handling name, and only the first writes a line. The empty test comes
        // first, so a row without a name is skipped.
        if (name.empty() || !seen.insert(name).second) continue;
        s += name + "\t1500.0 4000.0 2.0 0.0 0.0 -0.1 75 0.7 0.8 0.5 5 160.0 20.0 8.0 R P 8.0 0.5 0 30.0\r\n";
    }
    return s + ";the end\r\n";
}

// Decides by display name which rows belong to the car4 section. Both passes of build_carcols_dat
// use it, so a row can't land in both sections.
bool in_car4(const char* display) {
    std::string d = display;
    return d == "Camper" || d == "Squalo" || d == "Cement";
}

std::string build_carcols_dat() {
    // The palette has two colours, so the rows below may use only the numbers 0 and 1.
    std::string s = "# colours made up for tests\r\ncol\r\n0,0,0\r\n1,1,1\r\nend\r\ncar\r\n";
    std::set<std::string> seen;
    for (int i = 0; i < kVehicleRowCount; ++i) {
        std::string name = kVehicleCatalogue[i].model_name;
        // in_car4 is tested first, so a model left for the car4 pass is not entered in `seen`.
        if (in_car4(kVehicleCatalogue[i].display_name) || !seen.insert(name).second) continue;
        s += name + ", 1,1, 0,0\r\n";
    }
    s += "end\r\ncar4\r\n";
    for (int i = 0; i < kVehicleRowCount; ++i)
        if (in_car4(kVehicleCatalogue[i].display_name)) s += std::string(kVehicleCatalogue[i].model_name) + ", 1,1,1,1\r\n";
    return s + "end\r\n";
}

std::string build_carmods_dat() {
    std::string s = "# tuning parts made up for tests\r\nlink\r\nend\r\nmods\r\n";
    for (const char* name : {"admiral", "elegy", "sultan", "infernus"}) s += std::string(name) + ", nto_b_l, nto_b_s\r\n";
    return s + "end";  // the stock file ends without a line break
}

}  // namespace

// Lets a caller work out the bytes a vehicle entry of the archive must hold. It doesn't describe
// the filler entries, which are written without such content.
std::string fake_entry_content(const std::string& name) { return content_for(name); }

Status make_fake_game(FileSystem& fs, const std::string& folder, const FakeGameOptions& options) {
    MV_TRY(fs.create_folders(folder + "\\models"));
    MV_TRY(fs.create_folders(folder + "\\data"));

    std::vector<std::string> names;
    std::set<std::string> seen;
    for (int i = 0; i < kVehicleCount; ++i) {
        auto n = model_file_names(kVehicleCatalogue[i].display_name, 0, kSanAndreas);
        if (!n) continue;
        // Both files of a model are wanted, but models can share one. The comparison uses
        // img_name_key, while the name goes into the archive as given.
        for (const std::string& name : {n->first, n->second})
            if (seen.insert(img_name_key(name)).second) names.push_back(name);
    }
    // Entries below this index get real content; those from it on are fillers.
    const std::size_t stock = names.size();
    // archive_entries is a total, not an addition: with 400 names and a wish for 1000, 600 fillers
    // follow, and a wish of 400 or less adds none.
    for (std::size_t i = stock; i < options.archive_entries; ++i) {
        char name[kImgNameSize];
        std::snprintf(name, sizeof name, "filler%05zu.dff", i);
        names.push_back(name);
    }
    // VER2, count, directory, then the blocks from the first whole sector after the directory.
    std::uint64_t dir_end = kImgDirectoryStart + kImgEntrySize * (names.size() + options.spare_slots);
    // Rounds up to whole sectors: a directory ending one byte into the second sector gives 2, one
    // that fills the first exactly gives 1. The spare slots are counted in, leaving room for more
    // entries before the first content.
    std::uint64_t sector = (dir_end + kImgSectorSize - 1) / kImgSectorSize;
    Bytes head(static_cast<std::size_t>(sector * kImgSectorSize), 0);
    std::string body;
    head[0] = 'V', head[1] = 'E', head[2] = 'R', head[3] = '2';
    // Counts the entries written and not the spare slots, which stay zero.
    store_u32(&head[4], static_cast<std::uint32_t>(names.size()));
    std::uint32_t filler = 7;
    for (std::size_t i = 0; i < names.size(); ++i) {
        ImgDirectoryEntry e;
        // Offsets count sectors, not bytes. `sector` runs on with each entry's size, so after the
        // loop it is the length of the whole archive.
        e.offset = static_cast<std::uint32_t>(sector);
        if (i < stock) {
            std::string data = content_for(names[i]);
            e.size = static_cast<std::uint32_t>(data.size() / kImgSectorSize);
            body += data;
        } else {
            // Unsigned arithmetic wraps, so the sequence is the same everywhere. From the seed 7
            // the first value is 3429651764; shifted it is 52332, remainder 44, so the first
            // filler takes 45 sectors. Sizes run from 1 to 64.
            filler = filler * 1103515245u + 12345u;
            e.size = 1 + (filler >> 16) % 64;
        }
        // std::copy checks no bounds, so a name must fit into e.name.
        std::copy(names[i].begin(), names[i].end(), e.name.begin());
        e.encode(&head[kImgDirectoryStart + kImgEntrySize * i]);
        sector += e.size;
    }
    // The head is a whole number of sectors, so the body starts exactly at the first entry's
    // offset.
    head.insert(head.end(), body.begin(), body.end());
    {
        auto f = fs.open(folder + "\\models\\gta3.img", OpenMode::create_truncate);
        if (!f) return f.error();
        MV_TRY((*f)->write_at(0, head.data(), head.size()));
        // Only the vehicle entries' bytes were written. Growing the file makes the fillers'
        // sectors exist without building them in memory; without fillers the length doesn't
        // change.
        MV_TRY((*f)->resize(sector * kImgSectorSize));
        MV_TRY((*f)->close());
    }

    // San Andreas's data files, as the reference folder holds them under their names.
    struct DataFile {
        DataFileKind kind;
        std::string (*build)();
    } files[] = {{DataFileKind::vehicles, build_vehicles_ide},
                 {DataFileKind::handling, build_handling_cfg},
                 {DataFileKind::carcols, build_carcols_dat},
                 {DataFileKind::carmods, build_carmods_dat}};
    for (const auto& f : files) {
        std::string target = folder + "\\" + data_file_path(f.kind, kSanAndreas);
        if (!options.reference_data.empty()) {
            // The reference folder is flat: the source uses the bare file name, the target the
            // path inside the game. All four files must be there, since one that can't be read
            // ends the work.
            auto bytes =
                read_whole_file(fs, options.reference_data + "\\" + std::string(data_file_name(f.kind, kSanAndreas)));
            if (!bytes) return bytes.error();
            MV_TRY(write_whole_file(fs, target, bytes->data(), bytes->size()));
        } else {
            std::string text = f.build();
            MV_TRY(write_whole_file(fs, target, text.data(), text.size()));
        }
    }
    if (options.mod_loader) MV_TRY(add_fake_mod_loader(fs, folder));
    return {};
}

Status add_fake_mod_loader(FileSystem& fs, const std::string& folder) {
    for (const char* name : {kModLoaderAsi, kModLoaderStreamPlugin, kModLoaderDataPlugin}) {
        const std::string path = folder + "\\" + name;
        // The path has at least the backslash joined on above, so find_last_of finds one. The
        // folder must exist before the file is written into it.
        MV_TRY(fs.create_folders(path.substr(0, path.find_last_of('\\'))));
        // The files hold only this text: they can be found by name but not loaded as plugins.
        const std::string stand_in = std::string("stand-in for ") + name;
        MV_TRY(write_whole_file(fs, path, stand_in.data(), stand_in.size()));
    }
    // Settings as Mod Loader writes them at its first start, comments after the values included.
    const std::string ini =
        "[Folder.Config]\r\n"
        "Profile = Default ; the profile in use\r\n"
        "PriorityLimit = 100 ; the highest priority a mod may have\r\n"
        "\r\n"
        "[Profiles.Default.Config]\r\n"
        "IgnoreAllMods = false ; true: no mod is loaded\r\n"
        "ExcludeAllMods = false ; true: only the mods under IncludeMods are loaded\r\n"
        "Parents = $None\r\n"
        "\r\n"
        "[Profiles.Default.Priority]\r\n"
        "[Profiles.Default.IgnoreFiles]\r\n"
        "[Profiles.Default.IgnoreMods]\r\n"
        "[Profiles.Default.IncludeMods]\r\n"
        "[Profiles.Default.ExclusiveMods]\r\n";
    return write_whole_file(fs, folder + "\\" + kModLoaderIni, ini.data(), ini.size());
}

}  // namespace mv::tool
