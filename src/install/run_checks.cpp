#include "install/run_checks.h"

#include <set>

#include "base/codepage.h"
#include "datafiles/data_file_check.h"
#include "datafiles/text_edit.h"
#include "datafiles/vehicle_lines.h"
#include "games/games.h"
#include "install/mod_loader.h"
#include "install/section_run.h"
#include "install/virtual_store.h"
#include "language/extra_texts.h"
#include "package/paths.h"

namespace mv {

namespace {
// No model chosen: the package's own.
ChosenModel model_or_own(const PackageContents& package, const ChosenModel& chosen) {
    return chosen.empty() ? ChosenModel::from_bytes(package.header.model_name.text()) : chosen;
}
}  // namespace

// The files a run of the package changes, each once however it is spelt (key -> path).
std::map<std::string, std::string> run_targets(const GameFolder& folder, bool mod_loader, const PackageContents& p) {
    std::map<std::string, std::string> targets;
    auto add = [&](const std::string& path) { targets.emplace(file_key(path), path); };
    if (mod_loader) return targets;
    for (const auto& r : p.img_imports) add(folder.archive(package_path(r.archive_path)));
    for (const auto& r : p.img_removes) add(folder.archive(package_path(r.archive_path)));
    for (const auto& r : p.file_copies) add(folder.loose(package_path(r.path)));
    for (const auto& r : p.file_deletes) add(folder.loose(package_path(r.path)));
    for (const auto& r : p.text_edits) add(folder.text_file(r));
    for (const auto& r : p.settings_lines)
        if (auto kind = data_file_kind(r.file_type)) add(folder.data_file(*kind));
    return targets;
}

// A link, junction or other reparse point on the way to anything the run writes, before the
// first change: the run is refused, naming it. (Every change checks again as it is made.)
Status check_no_links(FileSystem& real, const EngineRequest& req, const PackageContents& p) {
    auto targets = run_targets(req.game_folder, req.mod_loader, p);
    targets.emplace("", req.game_folder.marvenko() + "\\undo.journal");
    if (records_uninstaller(p.header)) targets.emplace("", uninstaller_path_for(req));
    if (req.mod_loader) targets.emplace("", join_path(req.game_folder.path(), std::string(kModLoaderFolder) + "\\new"));
    for (const auto& [key, path] : targets) {
        auto link = real.link_below(req.game_folder.path(), path);
        if (!link) return link.error();
        if (!link->empty())
            return make_error(extra_text(ExtraText::link_in_game_folder, "\"" + *link + "\""), ErrorCode::link);
    }
    return {};
}

// Every existing file the package changes must open for writing (a read-only flag is what the run
// clears anyway), and every folder a new file goes into must take one: a scratch file made and
// removed through the journal shows it. The first refusal comes back with its kind. A file
// another program holds (the running game) is refused here, before anything changes, once the
// file system has waited for it a few seconds.
Status check_write_access(FileSystem& real, FileSystem& journal, const EngineRequest& req, const PackageContents& p) {
    std::map<std::string, std::string> targets = run_targets(req.game_folder, req.mod_loader, p);
    std::map<std::string, std::string> folders;
    if (req.mod_loader) {
        // Everything goes into a new folder under modloader\: modloader\ must take it.
        const std::string mods = join_path(req.game_folder.path(), kModLoaderFolder);
        if (real.folder_exists(mods)) folders.emplace(file_key(mods), mods);
    }
    for (const auto& [key, path] : targets) {
        if (!real.file_exists(path)) {
            // The nearest folder that is there already takes the new file, or the folders for it.
            std::string folder = path;
            do {
                std::size_t cut = folder.find_last_of("\\/");
                if (cut == std::string::npos || cut == 0) break;
                folder.resize(cut);
            } while (!real.folder_exists(folder));
            if (real.folder_exists(folder)) folders.emplace(file_key(folder), folder);
            continue;
        }
        auto f = real.open(path, OpenMode::read_write);
        if (!f && f.error().is(ErrorCode::access_denied)) {
            (void)real.set_normal_attributes(path);
            f = real.open(path, OpenMode::read_write);
        }
        if (!f) {
            if (f.error().is(ErrorCode::access_denied) || f.error().is(ErrorCode::in_use)) return f.error();
            continue;  // other troubles are the checks' and the run's to report
        }
        (void)(*f)->close();
    }
    for (const auto& [key, folder] : folders) {
        std::string probe;
        for (int i = 0; i < 16 && (probe.empty() || real.file_exists(probe)); ++i)
            probe = folder + "\\marvenko-probe" + std::to_string(i) + ".tmp";
        auto f = journal.open(probe, OpenMode::create_exclusive);
        if (!f) {
            if (f.error().is(ErrorCode::access_denied)) return f.error();
            continue;
        }
        (void)(*f)->close();
        f->reset();
        MV_TRY(journal.remove_file(probe));
    }
    return {};
}

std::vector<ModLoaderShadow> mod_loader_shadows_of(FileSystem& fs, const std::string& game_folder,
                                                   const PackageContents& package, int game_index,
                                                   const ChosenModel& chosen_model) {
    if (package.header.install_mode != kInstallerMode) return {};
    const ChosenModel model = model_or_own(package, chosen_model);
    ModLoaderTargets targets;
    targets.chosen_model = model.bytes();
    for (const auto& r : package.img_imports) {
        const ImportName target = import_name(package, model, game_index, r.entry_name);
        if (target.import) targets.entries.push_back(target.text);
    }
    for (const auto& r : package.settings_lines)
        if (auto kind = data_file_kind(r.file_type)) targets.line_kinds.push_back(*kind);
    return mod_loader_shadows(fs, game_folder, targets);
}

std::string describe_mod_loader_shadows(const std::vector<ModLoaderShadow>& shadows, const char* before_each) {
    std::string out;
    for (const auto& s : shadows) out += before_each + s.mod + "\\" + s.file + ": " + s.hides;
    return out;
}

std::vector<VirtualStoreShadow> virtual_store_shadows_of(FileSystem& fs, Shell* shell, const std::string& game_folder,
                                                         const PackageContents& package, int game_index) {
    std::vector<std::string> files;
    for (const auto& [key, path] : run_targets(GameFolder(game_folder, game_index), false, package))
        files.push_back(path);
    return find_virtual_store_shadows(fs, virtual_store_places(shell), files);
}

std::vector<std::string> game_read_warnings(FileSystem& fs, const std::string& game_folder,
                                            const PackageContents& package, int game_index,
                                            const ChosenModel& chosen_model, Shell* shell) {
    std::vector<std::string> out;
    if (package.header.install_mode != kInstallerMode) return out;
    const GameFolder folder(game_folder, game_index);
    const ChosenModel model = model_or_own(package, chosen_model);
    const GameRecord* game = game_record(game_index);
    const std::string first_archive = game ? std::string(game->img_archive) : std::string();
    std::map<std::string, std::unique_ptr<ImgSession>> archives;
    auto open = [&](const std::string& archive) -> ImgSession* {
        auto it = archives.find(file_key(archive));
        if (it == archives.end()) {
            auto img = ImgSession::open(fs, folder.archive(archive), ImgSession::Access::read,
                                        ImgOptions{game_index});
            if (!img) out.push_back(img.message());
            it = archives.emplace(file_key(archive), img ? std::move(*img) : nullptr).first;
        }
        return it->second.get();
    };
    std::set<std::string> said;
    for (const auto& r : package.img_imports) {
        const ImportName target = import_name(package, model, game_index, r.entry_name);
        const std::string archive = package_path(r.archive_path);
        if (!target.import || !said.insert(file_key(archive) + "|" + img_name_key(target.text)).second) continue;
        std::string shown = cp1251_to_utf8(target.text);
        shown.insert(0, 1, '"');
        shown += '"';
        if (ImgSession* img = open(archive)) {
            std::size_t n = 0;
            for (const auto& e : img->entries())
                n += img_name_key(std::string_view(e.name.data(), kImgNameSize)) == img_name_key(target.text);
            if (n > 1)
                out.push_back(archive + " holds " + std::to_string(n) + " entries named " + shown +
                              ": the game reads the first, which the installation replaces; the others stay");
        }
        if (!first_archive.empty() && file_key(archive) != file_key(first_archive))
            if (ImgSession* first = open(first_archive); first && first->find(target.text))
                out.push_back(first_archive + " holds " + shown + " too: the game reads that one, not the entry put into " +
                              archive);
    }
    for (const auto& s : mod_loader_shadows_of(fs, game_folder, package, game_index, chosen_model))
        out.push_back("Mod Loader: " + s.mod + "\\" + s.file + " hides " + s.hides);
    for (const auto& s : virtual_store_shadows_of(fs, shell, game_folder, package, game_index))
        out.push_back("VirtualStore: the game reads " + s.shadow + " in place of " + s.file);
    return out;
}

}  // namespace mv
