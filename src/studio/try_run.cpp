#include "studio/try_run.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "base/sha256.h"
#include "games/data_files.h"
#include "games/games.h"
#include "install/ledger.h"
#include "install/section_run.h"
#include "package/stub.h"

namespace mv::studio {
namespace {

constexpr std::size_t kChunk = 1 << 20;

// Every file below the copy: its path inside it (backslashes) and a fingerprint of its bytes.
using Snapshot = std::map<std::string, std::string>;

// Says how far a step is, in whole percents, and only when that changes.
class StepProgress {
public:
    StepProgress(const TryWatch& watch, TryStep step, std::uint64_t total) : watch_(watch), step_(step), total_(total) {
        tell(0);
    }
    void add(std::uint64_t bytes) {
        done_ += bytes;
        tell(total_ ? static_cast<int>(std::min<std::uint64_t>(100, done_ * 100 / total_)) : 100);
    }

private:
    void tell(int percent) {
        if (percent == told_ || !watch_.progress) return;
        told_ = percent;
        watch_.progress(step_, percent);
    }
    const TryWatch& watch_;
    TryStep step_;
    std::uint64_t total_, done_ = 0;
    int told_ = -1;
};

Status cancelled_error() { return make_error("cancelled"); }

// Reads `in` in chunks, fingerprinting its bytes and writing them to `copy` when there is one, and
// stops between chunks when the try is cancelled.
Status read_fingerprinted(File& in, File* copy, const TryWatch& watch, StepProgress& progress, std::string& fingerprint) {
    Sha256 sum;
    std::vector<std::uint8_t> buf(kChunk);
    for (std::uint64_t at = 0;;) {
        if (watch.cancelled()) return cancelled_error();
        auto n = in.read_at(at, buf.data(), buf.size());
        if (!n) return n.error();
        if (*n == 0) break;
        if (copy) MV_TRY(copy->write_at(at, buf.data(), *n));
        sum.update(buf.data(), *n);
        at += *n;
        progress.add(*n);
    }
    fingerprint = sum.hex_digest();
    return copy ? copy->close() : Status{};
}

// Copies `from` to `to` (made new), fingerprinting the bytes on the way.
Status copy_fingerprinted(FileSystem& fs, const std::string& from, const std::string& to, const TryWatch& watch,
                          StepProgress& progress, std::string& fingerprint) {
    auto in = fs.open(from, OpenMode::read);
    if (!in) return in.error();
    auto out = fs.open(to, OpenMode::create_exclusive);
    if (!out) return out.error();
    return read_fingerprinted(**in, out->get(), watch, progress, fingerprint);
}

Status fingerprint(FileSystem& fs, const std::string& path, const TryWatch& watch, StepProgress& progress,
                   std::string& out) {
    auto f = fs.open(path, OpenMode::read);
    if (!f) return f.error();
    return read_fingerprinted(**f, nullptr, watch, progress, out);
}

// The files below the folder, relative paths with their sizes.
Status list_files(FileSystem& fs, const std::string& root, const std::string& inside,
                  std::vector<std::pair<std::string, std::uint64_t>>& into) {
    const std::string folder = inside.empty() ? root : join_path(root, inside);
    auto names = fs.list_folder(folder);
    if (!names) return names.error();
    for (const std::string& name : *names) {
        const std::string relative = inside.empty() ? name : inside + "\\" + name;
        const std::string path = join_path(root, relative);
        if (fs.folder_exists(path)) {
            MV_TRY(list_files(fs, root, relative, into));
        } else {
            auto size = fs.size_of(path);
            into.emplace_back(relative, size ? *size : 0);
        }
    }
    return {};
}

Result<Snapshot> snapshot(FileSystem& fs, const std::string& root, const TryWatch& watch) {
    std::vector<std::pair<std::string, std::uint64_t>> files;
    MV_TRY(list_files(fs, root, "", files));
    std::uint64_t total = 0;
    for (const auto& f : files) total += f.second;
    StepProgress progress(watch, TryStep::comparing, total);
    Snapshot s;
    for (const auto& [relative, size] : files) MV_TRY(fingerprint(fs, join_path(root, relative), watch, progress, s[relative]));
    return s;
}

// What the program leaves in a game folder by design after it took its installations out: the
// ledger and its copy, and the kept folder's originals (`kept`: a file something else changed
// since, left as it is, which shows as changed itself).
bool left_by_design(const std::string& copy, const std::string& relative) {
    const std::string key = file_key(join_path(copy, relative));
    const std::string kept = file_key(kept_folder(copy)) + "\\";
    return key == file_key(ledger_path(copy)) || key == file_key(ledger_copy_path(copy)) || key.starts_with(kept);
}

std::vector<TryDifference> differences(const std::string& copy, const Snapshot& before, const Snapshot& after) {
    std::vector<TryDifference> out;
    for (const auto& [path, sum] : before) {
        auto now = after.find(path);
        if (now == after.end())
            out.push_back({TryDifference::Kind::missing, path});
        else if (now->second != sum)
            out.push_back({TryDifference::Kind::changed, path});
    }
    for (const auto& [path, sum] : after)
        if (!before.count(path) && !left_by_design(copy, path)) out.push_back({TryDifference::Kind::added, path});
    return out;
}

InstallationOutcome run_one(const InstallerContext& context, const std::string& game_copy) {
    InstallationRequest ask(context);
    ask.game_folder = game_copy;
    ask.mod_loader = false;
    Prepared prepared = prepare_installation(ask);
    if (!prepared.plan) return prepared.refusal;
    return run_installation(*prepared.plan);
}

// Copies the files of the list the game folder holds into the copy; the fingerprints of what it
// copied are the copy's snapshot before the installation.
Status make_copy(FileSystem& fs, const std::string& game_folder, const std::string& copy,
                 const std::vector<std::string>& files, const TryWatch& watch, Snapshot& before) {
    std::vector<std::pair<std::string, std::uint64_t>> present;
    std::uint64_t total = 0;
    for (const std::string& relative : files) {
        const std::string path = game_path(game_folder, relative);
        // A folder where a file should be, or a link, is left to the installer to refuse in the copy.
        if (!fs.regular_file(path)) continue;
        auto size = fs.size_of(path);
        if (!size) return size.error();
        present.emplace_back(relative, *size);
        total += *size;
    }
    StepProgress progress(watch, TryStep::copying, total);
    MV_TRY(fs.create_folders(copy));
    for (const auto& [relative, size] : present) {
        const std::string target = join_path(copy, relative);
        MV_TRY(fs.create_folders(target.substr(0, target.find_last_of('\\'))));
        MV_TRY(copy_fingerprinted(fs, game_path(game_folder, relative), target, watch, progress, before[relative]));
    }
    return {};
}

// Whether one folder lies in the other (or is it): a copy made there would copy itself.
bool nested(const std::string& a, const std::string& b) {
    auto key = [](const std::string& path) {
        std::string k = file_key(path);
        while (k.size() > 1 && k.back() == '\\') k.pop_back();
        return k + "\\";
    };
    const std::string ka = key(a), kb = key(b);
    return ka.starts_with(kb) || kb.starts_with(ka);
}

}  // namespace

std::vector<std::string> files_to_copy(const PackageContents& package, int game_index) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    auto add = [&](std::string relative) {
        std::replace(relative.begin(), relative.end(), '/', '\\');
        while (!relative.empty() && relative.front() == '\\') relative.erase(relative.begin());
        if (!relative.empty() && seen.insert(file_key(relative)).second) out.push_back(std::move(relative));
    };
    if (const GameRecord* game = game_record(game_index)) add(game->img_archive);
    for (const auto& r : package.img_imports) add(package_path(r.archive_path));
    for (const auto& r : package.img_removes) add(package_path(r.archive_path));
    // The data files are small, and the settings lines of any of them may name the others' models.
    for (DataFileKind kind : kDataFileKinds) add(data_file_path(kind, game_index));
    for (const auto& r : package.text_edits) add(package_path(r.path));
    for (const auto& r : package.file_copies) add(package_path(r.path));
    for (const auto& r : package.file_deletes) add(package_path(r.path));
    return out;
}

void remove_tree(FileSystem& fs, const std::string& folder) {
    if (auto names = fs.list_folder(folder))
        for (const std::string& name : *names) {
            const std::string path = join_path(folder, name);
            auto link = fs.link_below(folder, path);
            if (link && !link->empty()) {
                // The link goes, never what it points at.
                if (!fs.remove_file(path)) (void)fs.remove_folder(path);
            } else if (fs.folder_exists(path)) {
                remove_tree(fs, path);
            } else {
                (void)fs.remove_file(path);
            }
        }
    (void)fs.remove_folder(folder);
}

Result<TryReport> try_installer(InstallerContext context, const std::string& game_folder, const std::string& scratch,
                                const TryWatch& watch) {
    FileSystem& fs = *context.fs;
    struct Sweep {
        FileSystem& fs;
        const std::string& folder;
        ~Sweep() { remove_tree(fs, folder); }
    } sweep{fs, scratch};

    auto exe = fs.open(context.executable, OpenMode::read);
    if (!exe) return exe.error();
    auto stub = find_stub_constants(**exe);
    if (!stub) return make_error("\"" + context.executable + "\": " + stub.message());
    context.package_offset = static_cast<std::uint64_t>(stub->package_offset);
    context.game_index = stub->game_index;
    // Nothing of a try is listed among the system's programs, nor linked in the Start menu.
    context.settings = nullptr;
    context.shell = nullptr;
    context.uninstaller_home.clear();

    const GameRecord* game = game_record(context.game_index);
    if (!game || !fs.file_exists(game_path(game_folder, game->img_archive)))
        return make_error("\"" + game_folder + "\" holds no " + std::string(game ? game->img_archive : "game") +
                          ": it is no game folder");
    if (nested(game_folder, scratch))
        return make_error("the try's folder \"" + scratch + "\" and the game folder lie in one another");
    PackageContents package;
    {
        auto read = read_package(**exe, context.package_offset, context.game_index);
        if (!read) return make_error("\"" + context.executable + "\": " + read.message());
        package = std::move(*read);
    }
    // Read: the runs open the installer themselves.
    (*exe).reset();

    TryReport report;
    const std::string copy = join_path(scratch, "game");
    Snapshot before;
    if (Status s = make_copy(fs, game_folder, copy, files_to_copy(package, context.game_index), watch, before); !s) {
        if (watch.cancelled()) {
            report.cancelled = true;
            return report;
        }
        return s.error();
    }
    auto stop = [&]() -> Result<TryReport> {
        report.cancelled = true;
        return report;
    };
    if (watch.cancelled()) return stop();

    if (watch.progress) watch.progress(TryStep::installing, 0);
    report.installed = run_one(context, copy);
    if (!report.installed) return report;
    if (watch.cancelled()) return stop();

    if (watch.progress) watch.progress(TryStep::removing, 0);
    InstallerContext removal = context;
    removal.executable = report.installed.made.uninstaller;
    report.removed = run_one(removal, copy);
    if (watch.cancelled()) return stop();

    auto after = snapshot(fs, copy, watch);
    if (!after) {
        if (watch.cancelled()) return stop();
        return after.error();
    }
    report.left = differences(copy, before, *after);
    return report;
}

}  // namespace mv::studio
