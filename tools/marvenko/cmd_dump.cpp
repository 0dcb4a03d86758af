// Prints a package: the header, the counts and every record, as text or as one JSON object.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "base/codepage.h"
#include "base/sha256.h"
#include "marvenko/commands.h"
#include "package/package.h"
#include "package/stub.h"

namespace mv::tool {
namespace {

using nlohmann::ordered_json;

// Bytes after the first NUL are not shown. Where that could hide something, as in the rules of a
// text edit, to_json gives the raw length as well.
std::string text(const std::string& cp1251) { return cp1251_to_utf8(until_nul(cp1251)); }
template <std::size_t N>
std::string text(const FixedText<N>& f) { return cp1251_to_utf8(f.text()); }

// Describes a data block by size and digest instead of its bytes. The data passes through one
// buffer of at most kCopyChunk bytes, so a large block does not need its full size in memory; the
// pieces handed out by for_each_chunk must not be longer than that buffer.
Result<ordered_json> block(File& f, DataRef r) {
    Sha256 h;
    const ByteSource data = data_in(f, r);
    std::vector<std::uint8_t> buf(std::min<std::size_t>(r.size, kCopyChunk));
    MV_TRY(for_each_chunk(data.size, [&](std::uint64_t done, std::size_t n) -> Status {
        // A failed read leaves through both MV_TRY levels, so a digest of partly read data is
        // never returned.
        MV_TRY(data.read(done, buf.data(), n, "data block"));
        h.update(buf.data(), n);
        return {};
    }));
    return ordered_json{{"size", r.size}, {"sha256", h.hex_digest()}};
}

// Builds the one object that both output forms are made from. The first data block that cannot be
// read ends the whole conversion with its error.
Result<ordered_json> to_json(File& f, const StubInfo& stub, const PackageContents& c) {
    const auto& h = c.header;
    const HeaderTexts shown = h.decoded();
    ordered_json j;
    j["game_index"] = stub.game_index;
    j["package_offset"] = stub.package_offset;
    j["mod_name"] = shown.mod_name;
    j["description_length"] = h.description_length();
    j["description"] = shown.description;
    j["model_name"] = shown.model_name;
    j["author"] = shown.author;
    j["email"] = shown.email;
    j["site"] = shown.site;
    j["converter"] = shown.converter;
    j["uploader"] = shown.uploader;
    j["install_mode"] = h.install_mode;
    j["thumbnail_count"] = h.thumbnail_count;
    // The names have to stand in the same order as the header's counts, since they are paired by
    // index alone. A name too few would leave a null pointer to be used as a key.
    static const char* count_names[kCountFields] = {"img_import_count", "img_remove_count",  "file_copy_count",
                                                    "file_delete_count", "text_edit_count", "settings_line_count"};
    for (int i = 0; i < kCountFields; ++i) j[count_names[i]] = h.counts[i];

    // Puts size and digest straight into the record's own object instead of a nested one, so
    // print_text can show them on the record's line like its other fields.
    auto with_block = [&](ordered_json o, DataRef r) -> Result<ordered_json> {
        auto b = block(f, r);
        if (!b) return b.error();
        o["size"] = (*b)["size"];
        o["sha256"] = (*b)["sha256"];
        return o;
    };
    j["thumbnails"] = ordered_json::array();
    for (const auto& t : c.thumbnails) {
        auto o = with_block({{"extension", text(t.extension)}}, t.data);
        if (!o) return o.error();
        j["thumbnails"].push_back(*o);
    }
    j["img_imports"] = ordered_json::array();
    for (const auto& r : c.img_imports) {
        auto o = with_block({{"archive_path", text(r.archive_path.raw)}, {"entry_name", text(r.entry_name)}}, r.data);
        if (!o) return o.error();
        j["img_imports"].push_back(*o);
    }
    j["img_removes"] = ordered_json::array();
    for (const auto& r : c.img_removes)
        j["img_removes"].push_back({{"archive_path", text(r.archive_path.raw)}, {"entry_name", text(r.entry_name)}});
    j["file_copies"] = ordered_json::array();
    for (const auto& r : c.file_copies) {
        auto o = with_block({{"path", text(r.path.raw)}, {"delete_on_uninstall", r.delete_on_uninstall}}, r.data);
        if (!o) return o.error();
        j["file_copies"].push_back(*o);
    }
    j["file_deletes"] = ordered_json::array();
    for (const auto& r : c.file_deletes) j["file_deletes"].push_back({{"path", text(r.path.raw)}});
    j["text_edits"] = ordered_json::array();
    for (const auto& r : c.text_edits) {
        // The lengths are taken from the raw bytes and the texts are cut at a NUL: a pattern of
        // "ab", a NUL and "cd" shows a length of 5 and the text "ab".
        ordered_json rules = ordered_json::array();
        for (const auto& t : r.rules)
            rules.push_back({{"match", code_number(t.match)},
                             {"action", code_number(t.action)},
                             {"pattern_length", t.pattern.size()},
                             {"pattern", text(t.pattern)},
                             {"new_text_length", t.new_text.size()},
                             {"new_text", text(t.new_text)}});
        j["text_edits"].push_back({{"path", text(r.path.raw)}, {"rules", rules}});
    }
    j["settings_lines"] = ordered_json::array();
    for (const auto& r : c.settings_lines)
        j["settings_lines"].push_back({{"file_type", r.file_type}, {"text", text(r.text)}});
    // The two toolbar blocks have no other fields to show, so the result of block is stored as it
    // is. The pairs hold pointers, which spares copying the toolbar records.
    for (auto [name, t] : {std::pair{"toolbar_a", &c.toolbar_a}, std::pair{"toolbar_b", &c.toolbar_b}}) {
        auto b = block(f, t->data);
        if (!b) return b.error();
        j[name] = *b;
    }
    return j;
}

// The keys listed here have to match those that to_json writes: reading a missing key from a const
// object is not allowed by the JSON library. A field added there stays out of the text form until
// it is listed here too.
void print_text(const ordered_json& j) {
    static const char* header_fields[] = {"game_index", "package_offset", "mod_name", "description_length",
                                          "description", "model_name", "author", "email", "site", "converter",
                                          "uploader", "install_mode", "thumbnail_count", "img_import_count",
                                          "img_remove_count", "file_copy_count", "file_delete_count",
                                          "text_edit_count", "settings_line_count"};
    for (const char* k : header_fields) {
        const auto& v = j[k];
        // A string value is printed bare, because dump would put it in quotes and escape it;
        // numbers have no such difference.
        std::printf("%-20s %s\n", k, v.is_string() ? v.get<std::string>().c_str() : v.dump().c_str());
    }
    static const char* sections[] = {"thumbnails", "img_imports", "img_removes", "file_copies",
                                     "file_deletes", "text_edits", "settings_lines"};
    for (const char* s : sections) {
        // This is the number of records in the list, while the counts printed further up come from
        // the header.
        std::printf("\n[%s] %zu\n", s, j[s].size());
        int i = 0;
        for (const auto& r : j[s]) {
            std::printf("  %d.", ++i);
            for (auto it = r.begin(); it != r.end(); ++it) {
                // Rules are held back here and printed one to a line below their record.
                if (it.key() == "rules") continue;
                // Here dump is wanted for strings as well: the quotes show where a value with
                // spaces ends, and a line break inside it appears as \n, so a record keeps to one
                // line.
                std::printf(" %s=%s", it.key().c_str(), it.value().dump().c_str());
            }
            std::printf("\n");
            if (r.contains("rules"))
                for (const auto& t : r["rules"]) std::printf("       rule %s\n", t.dump().c_str());
        }
    }
    for (const char* t : {"toolbar_a", "toolbar_b"}) std::printf("\n%-20s %s", t, j[t].dump().c_str());
    std::printf("\n");
}

}  // namespace

int cmd_dump(const Args& in) {
    Args args = in;
    bool as_json = take_flag(args, "--json");
    if (args.size() != 1) return fail("usage: marvenko dump FILE [--json]");
    auto& fs = native_file_system();
    auto file = fs.open(args[0], OpenMode::read);
    if (!file) return fail(file.message());
    auto stub = find_stub_constants(**file);
    if (!stub) return fail("\"" + args[0] + "\": " + stub.message());
    // The test also guards the cast below: an offset of -1 would otherwise become
    // 18446744073709551615.
    if (stub->package_offset <= 0) return fail("\"" + args[0] + "\" is a stub whose package offset was never set");
    auto contents = read_package(**file, static_cast<std::uint64_t>(stub->package_offset), stub->game_index);
    if (!contents) return fail("\"" + args[0] + "\": " + contents.message());
    // The object is complete before anything is printed, so a block that cannot be read leaves no
    // half-written dump on standard output.
    auto j = to_json(**file, *stub, *contents);
    if (!j) return fail(j.message());
    // Bytes after the package are worth a note but are no failure: a package ending at 1000 in a
    // file of 1024 bytes reports 24. The note goes to standard error, so the JSON on standard
    // output can still be parsed.
    if (contents->end_offset != *(*file)->size())
        std::fprintf(stderr, "marvenko: note: %llu bytes follow the package\n",
                     static_cast<unsigned long long>(*(*file)->size() - contents->end_offset));
    if (as_json) std::printf("%s\n", j->dump(2).c_str());
    else print_text(*j);
    return 0;
}

}  // namespace mv::tool
