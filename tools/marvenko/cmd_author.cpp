/*
 * Checks a mod manifest and starts new mod folders from the command line. A check gathers findings
 * in one list: those about the manifest itself come first, then, when a game folder is named,
 * those of game_findings, so a single summary and a single status cover both. The message language
 * is shared state and has to be set before either stage runs, because the game folder's texts are
 * produced as they are found and not when they are printed.
 */
#include <cstdio>

#include "catalogue/vehicles.h"
#include "install/engine.h"
#include "language/language.h"
#include "authoring/checks.h"
#include "marvenko/commands.h"
#include "authoring/manifest.h"

namespace mv::tool {

using authoring::Finding;
using authoring::FindingCode;
using authoring::Severity;
using authoring::format_finding;
using authoring::read_manifest;
using authoring::check_manifest_file;
using authoring::new_mod;

// The result serves as the command's status: 1 when there is at least one error, 0 for warnings
// alone or for an empty list. cmd_build also relies on it to stop before an installer is written.
int print_findings(const std::string& manifest, const std::vector<Finding>& findings, int language) {
    std::size_t errors = 0;
    for (const Finding& f : findings) {
        std::printf("%s: %s\n", manifest.c_str(), format_finding(f, language).c_str());
        // The comparison adds 0 or 1, and whatever is not an error counts as a warning below:
        // three findings with one error among them give "1 error(s), 2 warning(s)".
        errors += f.severity == Severity::error;
    }
    if (!findings.empty())
        std::printf("%s: %zu error(s), %zu warning(s)\n", manifest.c_str(), errors, findings.size() - errors);
    return errors ? 1 : 0;
}

namespace {

// What installing the manifest's mod into a game folder would leave unseen by the game, as warnings:
// duplicate archive entries, an archive read after another that holds the name, other Mod Loader
// mods' copies, the user's VirtualStore copies.
std::vector<Finding> game_findings(const std::string& manifest_path, const std::string& game,
                                   const std::string& replace) {
    std::vector<Finding> out;
    FileSystem& fs = native_file_system();
    // check_manifest_file hands back findings only, so the manifest is read again here for its
    // contents.
    auto manifest = read_manifest(fs, manifest_path, kSanAndreas);
    if (!manifest) return out;  // the manifest's own findings say why
    // An unusable game folder becomes an error finding and not a warning, so the check ends with
    // status 1 and the comparison with the folder is left out.
    if (auto problem = check_game_folder(fs, game, manifest->game_index)) {
        out.push_back({Severity::error, "--game", FindingCode::as_told, {std::string(lang_text(*problem))}});
        return out;
    }
    // This package exists only in memory, to be compared with the game folder. Its records carry
    // paths and names, but their data references stay empty.
    PackageContents p;
    p.header = manifest->header;
    for (const auto& r : manifest->img_imports) p.img_imports.push_back({r.archive_path, r.entry_name, {}});
    p.img_removes = manifest->img_removes;
    for (const auto& r : manifest->file_copies) p.file_copies.push_back({r.path, {}, r.delete_on_uninstall});
    p.file_deletes = manifest->file_deletes;
    p.text_edits = manifest->text_edits;
    p.settings_lines = manifest->settings_lines;
    // Without --replace the mod is compared under the model its own header names. A negative row
    // means that no known model was found, and there is then nothing to compare.
    const ChosenModel chosen =
        replace.empty() ? ChosenModel::from_bytes(p.header.model_name.text()) : ChosenModel::named(replace);
    if (chosen.row() < 0) {
        out.push_back({Severity::error, "--replace", FindingCode::unknown_model, {replace}});
        return out;
    }
    for (const std::string& w : game_read_warnings(fs, game, p, manifest->game_index, chosen, &native_shell()))
        out.push_back({Severity::warning, "game", FindingCode::as_told, {w}});
    return out;
}

}  // namespace

int cmd_check(const Args& in) {
    Args args = in;
    std::string reference, game, replace, language;
    take_option(args, "--reference", reference);
    take_option(args, "--game", game);
    take_option(args, "--replace", replace);
    // English unless asked otherwise: the kit's own language. The texts of the game folder's
    // warnings follow it as well.
    if (take_option(args, "--language", language) && !set_language_index(language_code(language)))
        return fail("--language takes ru, en, fr or de");
    if (language.empty()) set_language_index(kEnglish);
    // The options have been taken out by now, so exactly one word, the manifest path, may remain;
    // a leading dash marks an option that was not recognised. --replace matters only to
    // game_findings, hence it is refused without --game.
    if (args.size() != 1 || args[0].starts_with("-") || (!replace.empty() && game.empty()))
        return fail("usage: marvenko check MOD.json [--reference STOCK_DATA_DIR] [--game DIR [--replace \"Display Name\"]] "
                    "[--language ru|en|fr|de]");
    auto findings = check_manifest_file(native_file_system(), args[0], reference);
    if (!game.empty())
        for (Finding& f : game_findings(args[0], game, replace)) findings.push_back(std::move(f));
    int status = print_findings(args[0], findings, language_index());
    if (findings.empty()) std::printf("%s: no findings\n", args[0].c_str());
    return status;
}

// Works on a copy of the arguments, since taking an option removes it from the list. The model has
// to be given, while the reference folder may stay empty and is passed on as it is.
int cmd_new(const Args& in) {
    Args args = in;
    std::string model, reference;
    take_option(args, "--model", model);
    take_option(args, "--reference", reference);
    if (args.size() != 1 || model.empty() || args[0].starts_with("-"))
        return fail("usage: marvenko new FOLDER --model \"Display Name\" [--reference STOCK_DATA_DIR]");
    if (Status s = new_mod(native_file_system(), args[0], model, reference); !s) return fail(s.message());
    std::printf("wrote %s/mod.json; put the model's files into files/ and the pictures into pictures/\n",
                args[0].c_str());
    return 0;
}

}  // namespace mv::tool
