#include "extras/exit_extras.h"

#include <algorithm>
#include <memory>

#include "base/bytes.h"
#include "base/site.h"
#include "extras/site_shortcut.h"
#include "games/games.h"
#include "language/language.h"
#include "platform/byte_source.h"
#include "settings/settings.h"

namespace mv {
namespace {

constexpr int kFreshNames = 9;

// A program is started by its full path only, so that the shell cannot find another file of the
// same name somewhere along its search path.
bool is_absolute(const std::string& path) {
    if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) return true;
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') return true;
    return !path.empty() && path[0] == '/';
}

std::string toolbar_file_name(int attempt) {
    return attempt == 0 ? "toolbar.exe" : "toolbar-" + std::to_string(attempt + 1) + ".exe";
}

// Opens a toolbar file that this run creates itself.
Result<std::pair<std::string, std::unique_ptr<File>>> create_fresh(FileSystem& fs, const std::string& folder) {
    std::string last_error;
    for (int attempt = 0; attempt < kFreshNames; ++attempt) {
        std::string path = join_path(folder, toolbar_file_name(attempt));
        if (fs.file_exists(path)) {
            // Left by an earlier run: reset and remove it, so the new file is created, not reused.
            (void)fs.set_normal_attributes(path);
            (void)fs.remove_file(path);
        }
        auto file = fs.open(path, OpenMode::create_exclusive);
        if (file) return std::make_pair(std::move(path), std::move(*file));
        last_error = file.message();
    }
    return make_error("cannot create the toolbar program in \"" + folder + "\": " + last_error);
}

}  // namespace

std::string home_page_address() { return std::string(site_address()); }

std::string author_page_address(const std::string& caption) {
    return home_page_address() + "xtag//Author/" + caption + "/";
}

std::string uploader_page_address(const std::string& caption) {
    return home_page_address() + "user/" + caption + "/";
}

std::string toolbar_page_address(int language) { return lang_text(language, Text::toolbar_page); }

Result<std::string> extract_toolbar_program(FileSystem& fs, const std::string& executable, std::uint64_t position,
                                            const std::string& temp_folder) {
    if (!is_absolute(temp_folder))
        return make_error("the temporary folder \"" + temp_folder + "\" is not a full path");
    auto exe = fs.open(executable, OpenMode::read);
    if (!exe) return exe.error();
    auto exe_size = (*exe)->size();
    if (!exe_size) return exe_size.error();
    if (position > *exe_size || *exe_size - position < 4)
        return make_error("the installer is damaged: no toolbar program at offset " + std::to_string(position));
    std::uint8_t head[4];
    MV_TRY((*exe)->read_exact(position, head, 4, "the toolbar program's size"));
    const std::uint32_t size = load_u32(head);
    if (size > *exe_size - position - 4)
        return make_error("the installer is damaged: the toolbar program at offset " + std::to_string(position) +
                          " claims " + std::to_string(size) + " bytes, but only " +
                          std::to_string(*exe_size - position - 4) + " remain");
    if (size == 0) return std::string();

    auto fresh = create_fresh(fs, temp_folder);
    if (!fresh) return fresh.error();
    auto& [path, out] = *fresh;
    Status s = copy_bytes(ByteSource::of(**exe, position + 4, size), *out, 0, "the toolbar program");
    Status closed = out->close();
    if (s) s = closed;
    out.reset();
    if (!s) {
        // A partial program must never be started, now or by whoever finds it later.
        (void)fs.remove_file(path);
        return make_error("cannot write the toolbar program \"" + path + "\": " + s.message());
    }
    return path;
}

ExitReport finish_extras(const ExitRequest& r) {
    ExitReport report;
    const ExitChoices c = r.choices;  // read once, before anything is done

    auto shortcut_into = [&](SpecialFolder which, const char* what, std::string& written) {
        auto folder = r.shell->special_folder(which);
        if (!folder) {
            report.problems.push_back(std::string("the site shortcut ") + what + ": " + folder.message());
            return;
        }
        auto path = write_site_shortcut(*r.fs, *folder, r.language);
        if (path)
            written = *path;
        else
            report.problems.push_back(std::string("the site shortcut ") + what + ": " + path.message());
    };
    if (c.favorites) shortcut_into(SpecialFolder::favorites, "in Favorites", report.favorites_shortcut);
    if (c.desktop) shortcut_into(SpecialFolder::desktop, "on the desktop", report.desktop_shortcut);

    if (c.remember_install_type) {
        const GameRecord* game = game_record(r.game_index);
        Status s = game ? store_install_type(*r.settings, *game, r.install_type)
                        : Status(make_error("no game table row " + std::to_string(r.game_index)));
        if (!s) report.problems.push_back("the installation type was not remembered: " + s.message());
    }

    if (c.toolbar) {
        const std::uint64_t position = r.language != 0 ? r.toolbar.a : r.toolbar.b;
        auto temp = r.shell->special_folder(SpecialFolder::temp);
        auto program = temp ? extract_toolbar_program(*r.fs, r.executable, position, *temp)
                            : Result<std::string>(temp.error());
        if (!program) {
            report.problems.push_back("the toolbar program: " + program.message());
        } else if (!program->empty()) {
            Status started = r.shell->open_address(*program);
            if (started)
                report.toolbar_program = *program;
            else
                report.problems.push_back("the toolbar program: " + started.message());
        }
    }
    return report;
}

}  // namespace mv
