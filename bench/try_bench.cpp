// What the studio's Try costs on a game folder with a large archive: a made-up game whose
// models\gta3.img holds a filler entry of SIZE MB of random bytes (so it really is that large on
// the disk), the sample mod built with a bare stub, and try_installer run on it as the studio runs
// it (its copy of the files the mod touches, the installation, the removal, the comparison), with
// the time of each step, the rate of the copy and the peak resident memory. Prints its figures;
// checks nothing.
//
//   try_bench [--size MB] [--dir FOLDER]     (defaults: 500 MB, a new folder under /tmp)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "archive/img.h"
#include "bench_support.h"
#include "authoring/manifest.h"
#include "base/bytes.h"
#include "marvenko/fake_game.h"
#include "package/stub.h"
#include "platform/byte_source.h"
#include "platform/files.h"
#include "studio/try_run.h"

namespace {

using namespace mv;
using bench::Clock;

using bench::peak_rss_kib;
using bench::seconds_since;

void check(const Status& s, const char* what) { bench::check(s, "try_bench", what); }

// A stub of no program, its constants behind the marker, its length its package offset.
Status write_bare_stub(FileSystem& fs, const std::string& path) {
    Bytes stub(400, 0xCC);
    std::memcpy(stub.data() + 300, kStubMarker, sizeof kStubMarker);
    const std::uint32_t constants[2] = {static_cast<std::uint32_t>(kSanAndreas), 400};  // little-endian
    for (std::size_t i = 0; i < 8; ++i)
        stub[300 + sizeof kStubMarker + i] = static_cast<std::uint8_t>(constants[i / 4] >> (8 * (i % 4)));
    return write_whole_file(fs, path, stub.data(), stub.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t megabytes = 500;
    std::string dir;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size") == 0) megabytes = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--dir") == 0) dir = argv[i + 1];
    }
    if (dir.empty()) {
        std::random_device random;
        dir = (std::filesystem::temp_directory_path() / ("try-bench-" + std::to_string(random()))).string();
    }
    FileSystem& fs = native_file_system();
    const std::string game = dir + "/game", scratch = dir + "/scratch", stub = dir + "/stub.exe",
                      installer = dir + "/sample.exe";
    check(tool::make_fake_game(fs, game), "the game folder");
    {
        // The filler, written a chunk at a time.
        const std::string filler = dir + "/filler.bin";
        auto f = fs.open(filler, OpenMode::create_truncate);
        check(f.status(), "the filler");
        std::mt19937_64 random(42);
        std::vector<std::uint64_t> chunk((1 << 20) / 8);
        for (std::uint64_t m = 0; m < megabytes; ++m) {
            for (auto& v : chunk) v = random();
            check((*f)->write_at(m << 20, chunk.data(), 1 << 20), "the filler");
        }
        check((*f)->close(), "the filler");
        auto in = fs.open(filler, OpenMode::read);
        check(in.status(), "the filler");
        check(img_put_file(fs, game + "/models/gta3.img", fixed_entry_name("filler.dat"),
                           ByteSource::of(**in, 0, megabytes << 20)),
              "the filler entry");
        (void)fs.remove_file(filler);
    }
    check(write_bare_stub(fs, stub), "the stub");
    const std::string source = std::filesystem::path(__FILE__).parent_path().parent_path().string();
    auto manifest = authoring::read_manifest(fs, source + "/examples/sample-mod/mod.json", kSanAndreas);
    check(manifest.status(), "the sample mod");
    check(authoring::write_installer(fs, stub, *manifest, installer), "the installer");
    const auto archive = fs.size_of(game + "/models/gta3.img");

    InstallerContext context;
    context.fs = &fs;
    context.executable = installer;
    std::atomic<bool> cancel{false};
    studio::TryWatch watch;
    watch.cancel = &cancel;
    const char* names[] = {"copy", "install", "remove", "compare"};
    double at[4] = {0, 0, 0, 0};
    const Clock::time_point start = Clock::now();
    int last = -1;
    watch.progress = [&](studio::TryStep step, int) {
        const int s = static_cast<int>(step);
        if (s != last) at[s] = seconds_since(start);
        last = s;
    };
    auto report = studio::try_installer(context, game, scratch, watch);
    const double total = seconds_since(start);
    check(report.status(), "the try");

    std::printf("archive %.0f MB, the sample mod (%zu entries)\n", archive ? static_cast<double>(*archive) / 1048576.0 : 0.0,
                manifest->img_imports.size());
    for (int s = 0; s < 4; ++s) {
        const double end = s < 3 && at[s + 1] > 0 ? at[s + 1] : total;
        std::printf("  %-8s %6.2f s\n", names[s], end - at[s]);
    }
    const double copy = at[1] - at[0];
    std::printf("  total    %6.2f s   copy at %.0f MB/s   peak resident %ld KiB\n", total,
                copy > 0 ? static_cast<double>(megabytes) / copy : 0.0, peak_rss_kib());
    std::printf("  back as it was: %s, copy left behind: %s\n", report->back() ? "yes" : "no",
                fs.folder_exists(scratch) ? "yes" : "no");
    std::filesystem::remove_all(dir);
    return 0;
}
