#include "marvenko/hostile.h"

#include <functional>

#include "models/model_writer.h"
#include "package/package.h"
#include "package/stub.h"
#include "platform/memory_file.h"

namespace mv::tool {
namespace {

const char* const kArchive = "models\\gta3.img";

// The header of a package with these counts (description "Hostile", model "Admiral").
Bytes header(std::int8_t mode, std::uint16_t thumbnails, std::array<std::uint16_t, kCountFields> counts) {
    PackageHeader h;
    h.mod_name.set("Hostile package");
    h.set_description("Hostile");
    h.model_name.set("Admiral");
    h.author.set("Tester");
    h.install_mode = mode;
    h.thumbnail_count = thumbnails;
    h.counts = counts;
    MemoryFile out;
    PackageWriter w(out, 0, kBuiltGameIndex);
    (void)w.header(h);
    return out.data();
}

void length_text(ByteWriter& w, const std::string& s) {
    w.u16(static_cast<std::uint16_t>(s.size() + 1));
    w.raw(s);
    w.u8(0);
}

void toolbars(ByteWriter& w, std::uint32_t a_size = 1, std::uint32_t b_size = 1) {
    w.u32(a_size);
    if (a_size == 1) w.u8('A');
    w.u32(b_size);
    if (b_size == 1) w.u8('B');
}

// The bytes a package carries for `name`: a model file the game reads, labelled with `data`, for
// a model's name (the model check would refuse anything else before the trouble a case is about);
// `data` itself for other names.
Bytes entry_bytes(const std::string& name, const std::string& data) { return models::make_model_file(name, data); }

// Records of each section, in package form.
void import_record(ByteWriter& w, const std::string& archive, const std::string& name, const std::string& data) {
    const Bytes bytes = entry_bytes(name, data);
    length_text(w, archive);
    w.u32(static_cast<std::uint32_t>(bytes.size()));
    w.fixed(name, kEntryNameFieldSize);
    w.raw(bytes);
}
void remove_record(ByteWriter& w, const std::string& archive, const std::string& name) {
    length_text(w, archive);
    w.fixed(name, kEntryNameFieldSize);
}
void copy_record(ByteWriter& w, const std::string& path, const std::string& data) {
    length_text(w, path);
    w.u32(static_cast<std::uint32_t>(data.size()));
    w.raw(data);
    w.u8(1);
}
void edit_record(ByteWriter& w, const std::string& path) {
    length_text(w, path);
    w.u16(1);  // one rule
    w.u16(code_number(MatchCode::begins));
    w.u16(code_number(ActionCode::replace));
    length_text(w, "admiral,");
    length_text(w, "admiral, hostile");
}

// A package with one record in the section of `field` (0 import, 1 remove, 2 copy, 3 delete,
// 4 text edit) whose path is `path`, behind an ordinary first import.
Bytes with_path(int field, const std::string& path) {
    std::array<std::uint16_t, kCountFields> counts{};
    counts[0] = 1;
    counts[field] += 1;
    Bytes out = header(kInstallerMode, 0, counts);
    ByteWriter w;
    import_record(w, kArchive, "admiral.dff", "first");
    switch (field) {
        case 0: import_record(w, path, "admiral.txd", "x"); break;
        case 1: remove_record(w, path, "admiral.txd"); break;
        case 2: copy_record(w, path, "x"); break;
        case 3: length_text(w, path); break;
        case 4: edit_record(w, path); break;
    }
    toolbars(w);
    out.insert(out.end(), w.bytes().begin(), w.bytes().end());
    return out;
}

// An ordinary package (one import, one copy, one edit) as a base to damage.
Bytes ordinary(std::int8_t mode = kInstallerMode) {
    Bytes out = header(mode, 1, {1, 0, 1, 0, 1, 0});
    ByteWriter w;
    w.fixed("jpg", 4);
    w.u32(3);
    w.raw("pic");
    import_record(w, kArchive, "admiral.dff", "model");
    copy_record(w, "data\\hostile.txt", "copied");
    edit_record(w, "data\\carmods.dat");
    toolbars(w);
    out.insert(out.end(), w.bytes().begin(), w.bytes().end());
    return out;
}

// Offset of a count field, or of the thumbnail count (field -1), in a package with L = 8.
std::size_t count_at(int field) { return field < 0 ? 937 + 8 : count_field_offset(8, static_cast<CountField>(field)); }

Bytes patched_u16(Bytes b, std::size_t at, std::uint16_t v) {
    store_u16(b.data() + at, v);
    return b;
}
Bytes patched_u32(Bytes b, std::size_t at, std::uint32_t v) {
    store_u32(b.data() + at, v);
    return b;
}

}  // namespace

Bytes stand_in_stub(std::uint32_t size) {
    ByteWriter w;
    w.raw("MZ stand-in stub ");
    w.raw(kStubMarker, sizeof kStubMarker);
    w.u32(static_cast<std::uint32_t>(kBuiltGameIndex));
    w.u32(size);
    Bytes b = w.take();
    b.resize(size, 0);
    return b;
}

Status write_hostile_installer(FileSystem& fs, const std::string& path, const Bytes& stub, const Bytes& package) {
    Bytes all = stub;
    all.insert(all.end(), package.begin(), package.end());
    return write_whole_file(fs, path, all.data(), all.size());
}

std::vector<HostileCase> hostile_cases() {
    std::vector<HostileCase> cases;
    auto refused = [&](std::string name, std::string what, Bytes package, std::string expect) {
        cases.push_back({std::move(name), std::move(what), std::move(package), false, std::move(expect), {}, {}});
    };

    // Paths that leave the game folder, in every path field.
    const char* const fields[] = {"import-archive", "remove-archive", "copy-path", "delete-path", "edit-path"};
    struct BadPath {
        const char* name;
        std::string path;
        const char* expect;
    };
    const BadPath paths[] = {
        {"parent", "..\\outside.txt", "climbs out"},
        {"deep-parent", "data\\..\\..\\..\\outside.txt", "climbs out"},
        {"dots", "...\\outside.txt", "climbs out"},
        {"slash-parent", "data/../../outside.txt", "climbs out"},
        {"absolute", "\\outside.txt", "is absolute"},
        {"absolute-slash", "/tmp/outside.txt", "is absolute"},
        {"drive", "C:\\outside.txt", "names a drive"},
        {"drive-relative", "C:outside.txt", "names a drive"},
        {"unc", "\\\\server\\share\\outside.txt", "is absolute"},
        {"device-path", "\\\\?\\C:\\outside.txt", "is absolute"},
        {"stream", "data\\carmods.dat:hidden", "contains a colon"},
        {"device-name", "data\\CON.txt", "device"},
        {"empty", "", "is empty"},
        {"control", std::string("data\\a\x01.txt"), "control character"},
    };
    for (int f = 0; f < 5; ++f)
        for (const auto& p : paths)
            refused(std::string(fields[f]) + "-" + p.name, std::string(fields[f]) + " \"" + p.path + "\"",
                    with_path(f, p.path), p.expect);

    // Counts larger than the file.
    refused("thumbnail-count", "thumbnail count 65535 with one picture", patched_u16(ordinary(), count_at(-1), 0xFFFF),
            "damaged package");
    const char* const count_names[] = {"import-count", "remove-count", "copy-count", "delete-count", "edit-count",
                                       "settings-count"};
    for (int f = 0; f < kCountFields; ++f)
        refused(count_names[f], std::string(count_names[f]) + " 65535", patched_u16(ordinary(), count_at(f), 0xFFFF),
                "damaged package");
    // Lengths beyond the end of the file. Offsets in ordinary(): header 959 bytes (L = 8), picture
    // 11, import 46 and its model's bytes, copy 30, text edit 55, toolbars 10.
    {
        const std::size_t body = 951 + 8;
        // Thumbnail: extension (4), size at +4.
        refused("picture-size", "a picture of 4 GiB - 1 bytes", patched_u32(ordinary(), body + 4, 0xFFFFFFFF),
                "damaged package");
        refused("picture-size-past-end", "a picture one byte longer than the file",
                patched_u32(ordinary(), body + 4, 0x7FFFFFFF), "damaged package");
        const std::size_t import = body + 4 + 4 + 3;
        refused("import-path-length", "an archive path length of 65535", patched_u16(ordinary(), import, 0xFFFF),
                "damaged package");
        const std::size_t import_size = import + 2 + 16;
        refused("import-size", "an entry of 4 GiB - 1 bytes", patched_u32(ordinary(), import_size, 0xFFFFFFFF),
                "damaged package");
        const std::size_t copy = import_size + 4 + 24 + entry_bytes("admiral.dff", "model").size();
        refused("copy-path-length", "a file path length of 65535", patched_u16(ordinary(), copy, 0xFFFF),
                "damaged package");
        const std::size_t copy_size = copy + 2 + 17;
        refused("copy-size", "a loose file of 4 GiB - 1 bytes", patched_u32(ordinary(), copy_size, 0xFFFFFFFF),
                "damaged package");
        const std::size_t edit = copy_size + 4 + 6 + 1;
        refused("edit-path-length", "a text file path length of 65535", patched_u16(ordinary(), edit, 0xFFFF),
                "damaged package");
        const std::size_t pattern = edit + 2 + 17 + 2 + 2 + 2;
        refused("rule-count", "a text edit with 65535 rules, one present", patched_u16(ordinary(), edit + 2 + 17, 0xFFFF),
                "damaged package");
        refused("pattern-length", "a rule pattern of 1001 bytes", patched_u16(ordinary(), pattern, 1001),
                "larger than");
        refused("pattern-length-past-end", "a rule pattern of 1000 bytes past the end",
                patched_u16(ordinary(), pattern, 1000), "damaged package");
        Bytes desc = ordinary();
        refused("description-length", "a description length of 257", patched_u16(desc, 255, 257), "damaged package");
        refused("description-length-max", "a description length of 65535", patched_u16(desc, 255, 0xFFFF),
                "damaged package");
    }

    // Huge toolbar programs.
    {
        Bytes b = ordinary();
        refused("toolbar-a-size", "toolbar program A of 4 GiB - 1 bytes",
                patched_u32(b, b.size() - 10, 0xFFFFFFFF), "toolbar program A");
        refused("toolbar-b-size", "toolbar program B of 4 GiB - 1 bytes", patched_u32(b, b.size() - 5, 0xFFFFFFFF),
                "toolbar program B");
        Bytes cut = b;
        cut.resize(cut.size() - 3);
        refused("toolbar-b-cut", "toolbar program B cut short", cut, "toolbar program B");
    }

    // Truncated anywhere in the header, and nothing at all behind the stub.
    {
        Bytes b = ordinary();
        for (std::size_t n : {std::size_t{1}, std::size_t{254}, std::size_t{256}, std::size_t{300}, std::size_t{950},
                              std::size_t{958}}) {
            Bytes cut(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
            refused("truncated-" + std::to_string(n), "the package cut after " + std::to_string(n) + " bytes", cut,
                    "damaged package");
        }
        refused("no-package", "a stub with nothing behind it", Bytes(), "no package");
    }

    // Mode bytes that are neither an installer nor an uninstaller.
    for (int mode : {0, 3, 255})
        refused("mode-" + std::to_string(mode), "mode byte " + std::to_string(mode),
                ordinary(static_cast<std::int8_t>(static_cast<std::uint8_t>(mode))),
                "mode byte is " + std::to_string(static_cast<std::int8_t>(static_cast<std::uint8_t>(mode))));

    // Records the installer cannot carry out.
    {
        Bytes b = header(kInstallerMode, 0, {1, 0, 0, 0, 0, 0});
        ByteWriter w;
        import_record(w, kArchive, std::string(24, '\0'), "x");
        toolbars(w);
        b.insert(b.end(), w.bytes().begin(), w.bytes().end());
        refused("import-no-name", "an entry name of 24 zero bytes", b, "no usable entry name");
    }
    {
        Bytes b = header(kInstallerMode, 0, {1, 0, 0, 0, 0, 0});
        ByteWriter w;
        import_record(w, "models\\none.img", "a.dff", "x");
        toolbars(w);
        b.insert(b.end(), w.bytes().begin(), w.bytes().end());
        refused("import-missing-archive", "an archive that is not there", b, "none.img");
    }
    {
        Bytes b = header(kInstallerMode, 0, {1, 0, 0, 0, 0, 0});
        ByteWriter w;
        import_record(w, "data\\carmods.dat", "a.dff", "x");
        toolbars(w);
        b.insert(b.end(), w.bytes().begin(), w.bytes().end());
        refused("import-not-an-archive", "a text file named as the archive", b, "VER2");
    }
    {
        Bytes b = header(kInstallerMode, 0, {0, 0, 0, 0, 0, 1});
        ByteWriter w;
        w.u8(7);
        length_text(w, "1,1");
        toolbars(w);
        b.insert(b.end(), w.bytes().begin(), w.bytes().end());
        refused("settings-type", "a settings line for data file type 7", b, "unknown data file type");
    }
    {
        Bytes b = header(kInstallerMode, 0, {0, 0, 1, 0, 0, 0});
        ByteWriter w;
        copy_record(w, "models\\gta3.img\\inside.txt", "x");
        toolbars(w);
        b.insert(b.end(), w.bytes().begin(), w.bytes().end());
        refused("copy-through-file", "a loose file whose folder would be the archive", b, "gta3.img");
    }

    // Legal: entry names that fill all 24 bytes without a terminator, added and replaced.
    {
        const std::string name = "abcdefghijklmnopqrst.dff";  // 24 characters
        Bytes b = header(kInstallerMode, 0, {2, 0, 0, 0, 0, 0});
        ByteWriter w;
        import_record(w, kArchive, name, "a model with a full-width name");
        import_record(w, kArchive, name, "replaced under the same full-width name");
        toolbars(w);
        b.insert(b.end(), w.bytes().begin(), w.bytes().end());
        cases.push_back({"name-24", "an entry name of 24 characters without a terminator, put twice", b, true, "",
                         name, entry_bytes(name, "replaced under the same full-width name")});
    }
    // A model cut short, as by an interrupted download: refused before any change, naming the file.
    // An installer of one model file, admiral.dff, whose bytes are `model`.
    auto one_model = [&](const Bytes& model) {
        Bytes b = header(kInstallerMode, 0, {1, 0, 0, 0, 0, 0});
        ByteWriter w;
        length_text(w, kArchive);
        w.u32(static_cast<std::uint32_t>(model.size()));
        w.fixed("admiral.dff", kEntryNameFieldSize);
        w.raw(model);
        toolbars(w);
        b.insert(b.end(), w.bytes().begin(), w.bytes().end());
        return b;
    };
    {
        Bytes model = entry_bytes("admiral.dff", "a download cut short");
        model.resize(model.size() / 2);
        refused("model-cut-short", "a model file cut short", one_model(model), "\"admiral.dff\"");
    }
    // A San Andreas model stamped as GTA III's without being converted: the game would misread
    // its geometry.
    refused("model-restamped", "a model restamped for another version without being converted",
            one_model(models::make_geometry_model(0x0800FFFF, false)), "\"admiral.dff\"");
    return cases;
}

}  // namespace mv::tool
