// marvenko import: a mod as downloaded turned into a mod folder to check, build and edit.
#include <cstdio>
#include <filesystem>

#include "authoring/mod_import.h"
#include "marvenko/commands.h"

namespace mv::tool {
namespace {

using authoring::ImportNote;

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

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

struct Source {
    std::string folder;
    std::string name;  // the download's name, without an archive's extension
};

// What the importer reads: the folder itself, or the work folder an archive is extracted into,
// which is where the archive reader comes in.
Result<Source> open_source(const std::string& source) {
    FileSystem& fs = native_file_system();
    if (fs.folder_exists(source)) return Source{source, last_piece(source)};
    if (!fs.file_exists(source)) return make_error("\"" + source + "\" is neither a folder nor a file");
    const std::string name = last_piece(source);
    const std::string extension = lower(name.substr(name.find_last_of('.') == std::string::npos ? name.size() : name.find_last_of('.')));
    if (extension == ".zip" || extension == ".7z" || extension == ".rar")
        return make_error("\"" + source + "\": archives are not read yet; extract it and import its folder");
    return make_error("\"" + source + "\" is a file; give the mod's folder");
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
    auto source = open_source(args[0]);
    if (!source) return fail(source.message());

    authoring::ImportRequest request;
    request.folder = source->folder;
    request.name = source->name;
    request.model = model;
    request.reference_data = reference;
    auto outcome = authoring::import_mod(native_file_system(), request, out);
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
