// marvenko import: a mod as downloaded turned into a mod folder to check, build and edit.
#include <cstdio>
#include <filesystem>

#include "authoring/mod_import.h"
#include "marvenko/commands.h"

namespace mv::tool {
namespace {

using authoring::ImportNote;

// The last piece of a path as the user gave it ("." and "mods/" named by the folder they mean).
std::string last_piece(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    std::string name = file_name_of(p);
    if (name.empty() || name == "." || name == "..") {
        std::error_code ec;
        const auto absolute =
            std::filesystem::absolute(std::filesystem::path(std::u8string(p.begin(), p.end())), ec).lexically_normal();
        const std::u8string u = (absolute.has_filename() ? absolute : absolute.parent_path()).filename().u8string();
        name.assign(u.begin(), u.end());
    }
    return name;
}

// Where an archive is extracted while it is imported (the work folder is removed afterwards).
std::string scratch_folder() {
    std::error_code ec;
    const std::u8string t = std::filesystem::temp_directory_path(ec).u8string();
    return ec ? std::string(".") : std::string(t.begin(), t.end());
}

}  // namespace

int cmd_import(const Args& in) {
    Args args = in;
    std::string out, model, reference;
    take_option(args, "-o", out);
    take_option(args, "--model", model);
    take_option(args, "--reference", reference);
    if (args.size() != 1 || out.empty() || args[0].starts_with("-"))
        return fail("usage: marvenko import SOURCE -o FOLDER [--model \"Display Name\"] [--reference STOCK_DATA_DIR]");
    authoring::ImportRequest request;
    request.name = native_file_system().folder_exists(args[0]) ? last_piece(args[0]) : std::string();
    request.model = model;
    request.reference_data = reference;
    auto outcome = authoring::import_download(native_file_system(), args[0], request, out, scratch_folder());
    if (!outcome) return fail(outcome.message());
    for (const ImportNote& note : outcome->plan.notes) std::printf("%s\n", authoring::format_note(note).c_str());
    if (outcome->plan.refused) {
        std::printf("nothing written\n");
        return 1;
    }
    const std::string manifest = out + "/mod.json";
    print_findings(manifest, outcome->findings);
    if (outcome->findings.empty()) std::printf("%s: no findings\n", manifest.c_str());
    std::printf("wrote %s with %zu files; look at the notes above, then: marvenko check %s\n", manifest.c_str(),
                outcome->plan.files.size(), manifest.c_str());
    return authoring::import_has_errors(*outcome) ? 1 : 0;
}

}  // namespace mv::tool
