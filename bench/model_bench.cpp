// What the model check costs. Reads the game's 194 vehicle-part models and its collision file
// (../shared/reference, skipped where absent) from memory and, as the installer does, from ranges
// of one open file; a 30 MB model made here (its geometries laid out as San Andreas lays them
// out), whole and with its clump's size wrong (read a second time); and a car mod (a 3 MB model, a 3 MB texture
// dictionary) checked and then installed into a stand-in game, to set the check against the
// installation's own time. Prints its figures; checks nothing.
//
//   model_bench [--reference DIR] [--dir FOLDER]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/img.h"
#include "install/engine.h"
#include "install/model_check.h"
#include "marvenko/fake_game.h"
#include "marvenko/hostile.h"
#include "models/model_file.h"
#include "models/model_writer.h"
#include "package/package.h"
#include "platform/memory_file.h"
#include "platform/shell.h"

namespace {

using namespace mv;
using namespace mv::models;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// std::exit skips the rest of main, so a failed step leaves the scratch folder behind for a look
// at its files.
void need(const Status& s, const char* what) {
    if (!s) {
        std::fprintf(stderr, "model_bench: %s: %s\n", what, s.message().c_str());
        std::exit(1);
    }
}

// A model shaped like a car's: `parts` geometries of `vertex_bytes` each, six materials apiece
// naming textures, a mesh list, an atomic and a named frame per part, and collision inside.
// A geometry's struct of about `bytes` bytes, as San Andreas lays it out: prelit, one set of
// texture coordinates, positions and normals, a triangle for every vertex.
Bytes geometry_struct(std::size_t bytes) {
    // 40 bytes are fixed (16 of header, 24 of morph target) and each vertex costs 44: 4 of colour,
    // 8 of texture coordinates, 8 for its triangle, 12 of position, 12 of normal. 65,536 bytes
    // give 1,488 vertices and a struct of 65,512. `bytes` must be at least 40, or the unsigned
    // subtraction wraps.
    const std::uint32_t vertices = static_cast<std::uint32_t>((bytes - 40) / 44);
    Bytes s(40 + 44 * std::size_t{vertices}, 0x40);
    store_u32(s.data(), 0x0001001E);
    store_u32(s.data() + 4, vertices);
    store_u32(s.data() + 8, vertices);
    store_u32(s.data() + 12, 1);
    // The morph target follows the header and the 20 bytes per vertex of colours, coordinates and
    // triangles. With 1,488 vertices it starts at 29,776; its bounding sphere takes 16 bytes, and
    // the two words after that say that positions and normals follow.
    const std::size_t morph = 16 + 20 * std::size_t{vertices};
    store_u32(s.data() + morph + 16, 1);
    store_u32(s.data() + morph + 20, 1);
    return s;
}

// Builds from the inside out, because a chunk's header carries the size of what it holds: each
// part's frame name, geometry and atomic are added to three growing runs, which are wrapped only
// once the loop is done.
Bytes car_model(int parts, std::size_t vertex_bytes) {
    Bytes frames_struct(4 + 56 * static_cast<std::size_t>(parts), 0);
    store_u32(frames_struct.data(), static_cast<std::uint32_t>(parts));
    Bytes frames = chunk(kStruct, frames_struct);
    // The count is spelled out low byte first, in two bytes, so `parts` must stay below 65,536:
    // 420 becomes 0xA4, 0x01, 0, 0.
    Bytes geometries = chunk(kStruct, Bytes{static_cast<std::uint8_t>(parts), static_cast<std::uint8_t>(parts >> 8), 0, 0});
    Bytes atomics;
    for (int i = 0; i < parts; ++i) {
        const std::string n = "part" + std::to_string(i);
        // The name extensions follow the frame struct in frame order, one per part, so the first
        // belongs to the first frame.
        frames = joined({frames, chunk(kExtension, chunk(kFrameNamePlugin, i == 0 ? std::string("chassis_dummy") : n))});
        Bytes materials = chunk(kStruct, Bytes(4 + 4 * 6, 0));
        for (int m = 0; m < 6; ++m) {
            // The body names wrap at 24, the number of textures car_textures makes: part 22 names
            // body22, body23, body0, body1 and body2. The sixth material's texture is shared by
            // every part and is not in that dictionary.
            const std::string tex = m == 5 ? "vehiclegrunge256" : "body" + std::to_string((i + m) % 24);
            // Adding '\0' to the std::string makes the terminator part of its length, so it is
            // counted in the chunk's size.
            Bytes texture = chunk(kTexture, joined({chunk(kStruct, Bytes(4, 0)), chunk(kString, tex + '\0'),
                                                    chunk(kString, std::string(4, '\0')), chunk(kExtension, Bytes{})}));
            materials = joined({materials, chunk(kMaterial, joined({chunk(kStruct, Bytes(28, 0)), texture,
                                                                    chunk(kExtension, chunk(0x0253F2FC, Bytes(24, 0)))}))});
        }
        Bytes geometry = chunk(kGeometry, joined({chunk(kStruct, geometry_struct(vertex_bytes)), chunk(kMaterialList, materials),
                                                  chunk(kExtension, chunk(0x050E, Bytes(vertex_bytes / 8, 1)))}));
        // Copies every geometry so far for each new one, so building slows with the square of
        // `parts`. The callers build their models before they start a clock.
        geometries = joined({geometries, geometry});
        atomics = joined({atomics, chunk(kAtomic, joined({chunk(kStruct, Bytes(16, 0)), chunk(kExtension, Bytes{})}))});
    }
    Bytes col = make_model_file("car.col", "collision", 20000);
    // The atomics are a bare run of chunks directly inside the clump, with no list chunk around
    // them as the frames and geometries have.
    return chunk(kClump, joined({chunk(kStruct, Bytes(12, 0)), chunk(kFrameList, frames), chunk(kGeometryList, geometries),
                                 atomics, chunk(kExtension, chunk(kCollisionPlugin, col))}));
}

// 24 textures of 256x256 in DXT1 with their smaller levels.
Bytes car_textures() {
    Bytes natives;
    for (int i = 0; i < 24; ++i) {
        Bytes raster(88, 0);
        store_u32(raster.data(), kPlatformD3D9);
        const std::string name = "body" + std::to_string(i);
        // The name is copied without a terminator; the zeros the raster was filled with end it.
        std::copy(name.begin(), name.end(), raster.begin() + 8);
        store_u32(raster.data() + 76, 0x31545844);
        store_u16(raster.data() + 80, 256);
        store_u16(raster.data() + 82, 256);
        raster[85] = 9;
        // Sides 256, 128 and so on down to 1 make nine levels, the count stored at byte 85 above;
        // change one with the other. Sides 2 and 1 divide to zero blocks, so the max keeps one
        // block for them.
        for (std::uint32_t side = 256; side >= 1; side /= 2) {
            const std::uint32_t n = std::max<std::uint32_t>(1, side / 4) * std::max<std::uint32_t>(1, side / 4) * 8 * 4;
            Bytes level(4 + n, static_cast<std::uint8_t>(i));
            // The length in front of a level counts its data only, not its own four bytes.
            store_u32(level.data(), n);
            raster = joined({raster, level});
        }
        natives = joined({natives, chunk(kTextureNative, joined({chunk(kStruct, raster), chunk(kExtension, Bytes{})}))});
    }
    Bytes head(4, 0);
    // Must equal the number of textures the loop above makes.
    store_u16(head.data(), 24);
    store_u16(head.data() + 2, 2);
    return chunk(kTextureDictionary, joined({chunk(kStruct, head), natives, chunk(kExtension, Bytes{})}));
}

// The result of one pass over a set of files. main also uses it to gather the mean of several
// passes.
struct Timed {
    double ms;
    std::uint32_t chunks;
    bool all_complete;
};

// `source(i)` returns the i-th file's bytes and its name. It is called with the clock running, so
// whatever it does counts towards the figure, as does judge, whose verdict is dropped.
template <class Source>
Timed check_all(std::size_t count, Source source) {
    Timed t{0, 0, true};
    const auto start = Clock::now();
    for (std::size_t i = 0; i < count; ++i) {
        const auto [bytes, name] = source(i);
        const Report r = read_model(bytes);
        (void)judge(r, kind_of_name(name), true);
        t.chunks += r.chunks;
        // One file not read whole makes the pass incomplete for good.
        t.all_complete = t.all_complete && r.ok();
    }
    t.ms = ms_since(start);
    return t;
}

void write_file(FileSystem& fs, const std::string& path, const Bytes& b) { need(write_whole_file(fs, path, b.data(), b.size()), path.c_str()); }

}  // namespace

int main(int argc, char** argv) {
    std::string reference = "../shared/reference", folder;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option given last, without its value, fails the `i + 1 < argc` test and ends at the
        // usage message.
        if (a == "--reference" && i + 1 < argc) reference = argv[++i];
        else if (a == "--dir" && i + 1 < argc) folder = argv[++i];
        else {
            std::fprintf(stderr, "usage: model_bench [--reference DIR] [--dir FOLDER]\n");
            return 2;
        }
    }
    namespace fs = std::filesystem;
    // The process number keeps two runs at the same time out of each other's folder.
    const fs::path work = folder.empty() ? fs::temp_directory_path() / ("model-bench-" + std::to_string(::getpid())) : fs::path(folder);
    fs::create_directories(work);
    // The stand-in game's shortcuts and temporary files stay in the scratch folder.
    setenv("HOME", work.c_str(), 1);
    // Where XDG_DATA_HOME is already set it takes precedence over the default under HOME, so
    // changing HOME alone would not be enough.
    setenv("XDG_DATA_HOME", (work / "share").c_str(), 1);
    FileSystem& files = native_file_system();

    // ---- the game's own files ----
    const std::string img = reference + "/img-samples/veh_mods.img";
    if (files.file_exists(img)) {
        auto session = ImgSession::open(files, img, ImgSession::Access::read, ImgOptions{kSanAndreas});
        need(session.status(), "veh_mods.img");
        // The entries are copied out before any timing, so the passes from memory read nothing
        // from the disk.
        std::vector<std::pair<Bytes, std::string>> entries;
        std::size_t total = 0;
        for (const auto& e : (*session)->entries()) {
            auto got = (*session)->get(e.name_text());
            need(got.status(), "an entry");
            entries.push_back({**got, e.name_text()});
            total += entries.back().first.size();
        }
        const int repeats = 20;
        Timed memory{0, 0, true};
        for (int k = 0; k < repeats; ++k) {
            Timed t = check_all(entries.size(), [&](std::size_t i) {
                return std::pair{ByteSource::of(entries[i].first), entries[i].second};
            });
            // Each pass adds its twentieth, so the sum is the mean. The chunk count is the same in
            // each pass and is simply overwritten.
            memory.ms += t.ms / repeats;
            memory.chunks = t.chunks;
            memory.all_complete = t.all_complete;
        }
        auto f = files.open(img, OpenMode::read);
        need(f.status(), "veh_mods.img");
        const auto& dir = (*session)->entries();
        Timed ranges{0, 0, true};
        for (int k = 0; k < repeats; ++k) {
            Timed t = check_all(dir.size(), [&](std::size_t i) {
                // The directory counts in sectors. Both values are widened first, so that the
                // products are worked out in 64 bits.
                return std::pair{ByteSource::of(**f, std::uint64_t{dir[i].offset} * kImgSectorSize,
                                                std::uint64_t{dir[i].size} * kImgSectorSize),
                                 dir[i].name_text()};
            });
            ranges.ms += t.ms / repeats;
            ranges.all_complete = t.all_complete;
        }
        // Only the leading number is counted; the words in parentheses are fixed text and have to
        // follow the sample archive by hand.
        std::printf("the game's files: %zu (194 models, 1 collision file), %.2f MB, %u chunks, all complete: %s\n",
                    entries.size(), total / 1e6, memory.chunks, memory.all_complete && ranges.all_complete ? "yes" : "NO");
        // Bytes / 1000 / ms is MB/s: 10,000,000 bytes in 20 ms are 500 MB/s.
        std::printf("  checked from memory:            %7.2f ms per pass (%.0f MB/s)\n", memory.ms, total / 1e3 / memory.ms);
        std::printf("  checked from one open file:     %7.2f ms per pass\n", ranges.ms);
    } else {
        std::printf("the game's files: skipped, %s is not on this machine\n", img.c_str());
    }

    // ---- a 30 MB model ----
    {
        // Each part brings 65,512 bytes of geometry struct and 8,192 of mesh list; 420 of them
        // come to 30.96 MB before materials and names.
        const Bytes big = car_model(420, 64 * 1024);
        const std::string path = (work / "big.dff").string();
        write_file(files, path, big);
        auto f = files.open(path, OpenMode::read);
        need(f.status(), "big.dff");
        std::vector<double> times;
        Report r;
        for (int k = 0; k < 5; ++k) {
            const auto start = Clock::now();
            r = read_model(ByteSource::of(**f, 0, big.size()));
            times.push_back(ms_since(start));
        }
        // Index 2 is the middle of five sorted times; it has to change with the number of runs.
        std::sort(times.begin(), times.end());
        std::printf("a %.1f MB model (%u chunks, %u geometries, %zu texture names): %.2f ms to check from its file "
                    "(median of 5), %s, %u geometries misread\n",
                    big.size() / 1e6, r.chunks, r.geometries, r.texture_names.size(), times[2],
                    r.ok() ? "complete" : r.problem.c_str(), r.misfit_geometries);
        // Its clump claiming a byte more than the file holds: read again by its chunks' sizes.
        Bytes off = big;
        // The size is the second word of a chunk's header. Only the outermost one is changed, so
        // the chunks inside still state their true sizes.
        store_u32(off.data() + 4, load_u32(off.data() + 4) + 1);
        times.clear();
        for (int k = 0; k < 5; ++k) {
            const auto start = Clock::now();
            // Read from memory, unlike the runs above, so the two figures differ by more than the
            // second reading. `r` is overwritten here, which is why the first report is printed
            // before.
            r = read_model(ByteSource::of(off));
            times.push_back(ms_since(start));
        }
        std::sort(times.begin(), times.end());
        std::printf("  with its clump's size a byte too large: %.2f ms from memory (median of 5), %s\n", times[2],
                    r.ok() && r.root_size_wrong ? "complete, its size wrong" : "NOT read whole");
    }

    // ---- a car mod: the check against the installation ----
    {
        const Bytes dff = car_model(40, 64 * 1024), txd = car_textures();
        const std::string game = (work / "game").string();
        need(tool::make_fake_game(files, game), "the stand-in game");
        MemoryFile package;
        PackageHeader h;
        h.mod_name.set("Bench car");
        h.set_description("A car mod for the benchmark");
        h.model_name.set("Admiral");
        h.install_mode = kInstallerMode;
        // The first count must match the two img_import calls below.
        h.counts = {2, 0, 0, 0, 0, 0};
        PackageWriter w(package, 0, kSanAndreas);
        need(w.header(h), "header");
        need(w.img_import(LengthText::composed("models\\gta3.img"), fixed_entry_name("admiral.dff"), ByteSource::of(dff)), "dff");
        need(w.img_import(LengthText::composed("models\\gta3.img"), fixed_entry_name("admiral.txd"), ByteSource::of(txd)), "txd");
        const Bytes none;
        need(w.toolbar(ByteSource::of(none)), "toolbar");
        need(w.toolbar(ByteSource::of(none)), "toolbar");
        const std::string exe = (work / "car.exe").string();
        need(tool::write_hostile_installer(files, exe, tool::stand_in_stub(), package.data()), "installer");

        auto f = files.open(exe, OpenMode::read);
        need(f.status(), "installer");
        // The package's offset in car.exe, given again to the engine below; the two must agree.
        auto contents = read_package(**f, 4096, kSanAndreas);
        need(contents.status(), "package");
        std::vector<double> checks;
        for (int k = 0; k < 5; ++k) {
            const auto start = Clock::now();
            auto refused = unloadable_model_file(**f, *contents, kSanAndreas);
            // The clock is read before a refusal is printed, so the printing is not timed.
            checks.push_back(ms_since(start));
            if (refused) std::printf("  the car mod was refused: %s\n", refused->c_str());
        }
        std::sort(checks.begin(), checks.end());
        // Closes the installer before the engine is given its path. `**f` must not be used after
        // this.
        f->reset();

        EngineRequest req;
        req.fs = &files;
        req.shell = &native_shell();
        req.executable = exe;
        req.package_offset = 4096;
        req.game_index = kSanAndreas;
        // Reads game_index, so it must come after the line that sets it.
        req.game_folder = GameFolder(game, req.game_index);
        req.chosen_model = ChosenModel::named("Admiral");
        const auto start = Clock::now();
        EngineResult r = apply_package(req);
        const double install = ms_since(start);
        if (!r) std::printf("  the installation failed: %s\n", r.failure().message.c_str());
        std::printf("a car mod (%.1f MB model, %.1f MB textures): check %.2f ms (median of 5), installation %.1f ms "
                    "(the check inside it included): the check is %.1f%% of the installation\n",
                    dff.size() / 1e6, txd.size() / 1e6, checks[2], install, 100.0 * checks[2] / install);
    }
    // A folder named with --dir is kept, since it may hold files that are not the benchmark's.
    if (folder.empty()) fs::remove_all(work);
    return 0;
}
