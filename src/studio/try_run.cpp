#include "studio/try_run.h"

#include <map>
#include <utility>

#include "base/sha256.h"
#include "package/stub.h"

namespace mv::studio {
namespace {

// Every file below the folder: its path inside it (backslashes) and a fingerprint of its bytes.
using Snapshot = std::map<std::string, std::string>;

Status fingerprint(FileSystem& fs, const std::string& path, std::string& out) {
    auto f = fs.open(path, OpenMode::read);
    if (!f) return f.error();
    Sha256 sum;
    std::vector<std::uint8_t> buf(1 << 16);
    for (std::uint64_t at = 0;;) {
        auto n = (*f)->read_at(at, buf.data(), buf.size());
        if (!n) return n.error();
        if (*n == 0) break;
        sum.update(buf.data(), *n);
        at += *n;
    }
    out = sum.hex_digest();
    return {};
}

Status take(FileSystem& fs, const std::string& root, const std::string& inside, Snapshot& into) {
    const std::string folder = inside.empty() ? root : join_path(root, inside);
    auto names = fs.list_folder(folder);
    if (!names) return names.error();
    for (const std::string& name : *names) {
        const std::string relative = inside.empty() ? name : inside + "\\" + name;
        const std::string path = join_path(root, relative);
        if (fs.folder_exists(path)) {
            MV_TRY(take(fs, root, relative, into));
        } else {
            MV_TRY(fingerprint(fs, path, into[relative]));
        }
    }
    return {};
}

Result<Snapshot> snapshot(FileSystem& fs, const std::string& root) {
    Snapshot s;
    MV_TRY(take(fs, root, "", s));
    return s;
}

bool own_record(const std::string& relative) {
    const std::string folder = "marvenko\\";
    if (relative.size() <= folder.size()) return false;
    for (std::size_t i = 0; i < folder.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(relative[i])) != folder[i]) return false;
    return true;
}

// What differs between two snapshots; new files in the installer's own folder are passed over when
// `own_records_too` is false.
std::vector<std::string> differences(const Snapshot& before, const Snapshot& after, bool own_records_too) {
    std::vector<std::string> out;
    for (const auto& [path, sum] : before) {
        auto now = after.find(path);
        if (now == after.end())
            out.push_back("missing: " + path);
        else if (now->second != sum)
            out.push_back("changed: " + path);
    }
    for (const auto& [path, sum] : after)
        if (!before.count(path) && (own_records_too || !own_record(path))) out.push_back("new: " + path);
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

}  // namespace

Result<TryReport> try_installer(InstallerContext context, const std::string& game_copy) {
    FileSystem& fs = *context.fs;
    auto stub = find_stub_constants(fs, context.executable);
    if (!stub) return make_error("\"" + context.executable + "\": " + stub.message());
    context.package_offset = static_cast<std::uint64_t>(stub->package_offset);
    context.game_index = stub->game_index;
    // Nothing of a try is listed among the system's programs.
    context.settings = nullptr;
    context.uninstaller_home.clear();

    auto before = snapshot(fs, game_copy);
    if (!before) return before.error();
    TryReport report;
    report.installed = run_one(context, game_copy);
    if (!report.installed) return report;
    auto installed = snapshot(fs, game_copy);
    if (!installed) return installed.error();
    report.installed_changes = differences(*before, *installed, true);

    InstallerContext removal = context;
    removal.executable = report.installed.made.uninstaller;
    report.removed = run_one(removal, game_copy);
    auto after = snapshot(fs, game_copy);
    if (!after) return after.error();
    report.left = differences(*before, *after, false);
    return report;
}

}  // namespace mv::studio
