// What the window's notice of the installations on a model costs: the look it takes on the folder
// (prepare_installation and installations_notice), made again whenever the player changes the model,
// the folder or the language. A stand-in game gets COUNT installations of the given installer on its
// own model (copies of it under other names, each installed as another mod would be) and as many on
// another model; then the look of one more copy is timed RUNS times. Each installation on the model
// has its uninstaller opened for its mod's name, so the installer's stub size matters: pass the real
// one (build/win64/installer.exe behind a package, as `marvenko build` makes it). Prints its figures;
// checks nothing.
//
//   notice_bench INSTALLER.exe [COUNT ...]   (counts default to 0 1 3 10 30; 15 runs each)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "install/installation.h"
#include "marvenko/fake_game.h"
#include "package/stub.h"
#include "platform/files.h"

namespace {

using namespace mv;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "notice_bench: %s\n", what.c_str());
    std::exit(1);
}

InstallationRequest request(const std::string& program, const std::string& game, std::uint64_t offset,
                            const std::string& replace) {
    InstallationRequest r;
    r.fs = &native_file_system();
    r.executable = program;
    r.package_offset = offset;
    r.game_folder = game;
    if (!replace.empty()) r.replace = ChosenModel::named(replace);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) die("usage: notice_bench INSTALLER.exe [COUNT ...]");
    const std::string installer = fs::absolute(argv[1]).string();
    std::vector<int> counts;
    for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {0, 1, 3, 10, 30};
    auto stub = find_stub_constants(native_file_system(), installer);
    if (!stub || stub->package_offset <= 0) die(installer + ": not an installer");
    const auto offset = static_cast<std::uint64_t>(stub->package_offset);
    auto plan_of = [&](const std::string& program, const std::string& game, const std::string& replace) {
        Prepared p = prepare_installation(request(program, game, offset, replace));
        if (!p.plan) die(p.refusal.message);
        return std::move(*p.plan);
    };

    char pattern[] = "/tmp/notice-bench-XXXXXX";
    if (!mkdtemp(pattern)) die("no scratch folder");
    const fs::path root = pattern;
    std::printf("installer %s: %.1f MB, its stub %.1f MB; %s\n", installer.c_str(),
                static_cast<double>(fs::file_size(installer)) / 1e6, static_cast<double>(offset) / 1e6,
                "each row: installations on the model (and as many on another), the look's median and slowest ms");
    std::printf("%12s %10s %10s %8s\n", "on the model", "median ms", "max ms", "named");
    for (int count : counts) {
        const std::string game = (root / ("game" + std::to_string(count))).string();
        if (Status made = tool::make_fake_game(native_file_system(), game); !made) die(made.message());
        for (int i = 0; i < count; ++i) {
            for (const char* replace : {"", "Infernus"}) {
                const std::string name = "mod " + std::to_string(count) + "-" + std::to_string(i) + ".exe";
                const std::string copy = (root / name).string();
                fs::copy_file(installer, copy, fs::copy_options::overwrite_existing);
                InstallationOutcome out = run_installation(plan_of(copy, game, replace));
                if (!out) die(out.message);
            }
        }
        const std::string looking = (root / "looking.exe").string();
        fs::copy_file(installer, looking, fs::copy_options::overwrite_existing);
        std::vector<double> times;
        std::size_t named = 0;
        for (int run = 0; run < 15; ++run) {
            const auto t = Clock::now();
            InstallationPlan plan = plan_of(looking, game, "");
            const std::string notice = installations_notice(plan);
            times.push_back(ms_since(t));
            named = plan.same_model.size();
            if (count > 0 && notice.empty()) die("no notice with installations on the model");
        }
        std::sort(times.begin(), times.end());
        std::printf("%12d %10.2f %10.2f %8zu\n", count, times[times.size() / 2], times.back(), named);
    }
    fs::remove_all(root);
    return 0;
}
