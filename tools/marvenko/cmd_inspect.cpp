// marvenko inspect: what the model reader finds in a .dff, .txd or .col file, as a tree with sizes
// or as JSON, for mod authors and for bug reports. The verdicts are the check's.
// marvenko fake-model: a small model file the game reads, as a stand-in for tests and trials.
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "marvenko/commands.h"
#include "models/model_file.h"
#include "models/model_writer.h"

namespace mv::tool {
namespace {

using nlohmann::ordered_json;
using namespace models;

// These words go into both the JSON and the text output, so a changed string also changes what a
// script reading "state" has to match.
const char* state_name(State s) {
    switch (s) {
        case State::complete: return "complete";
        case State::cut_short: return "cut short";
        case State::damaged: return "damaged";
        case State::not_renderware: return "not a RenderWare file";
    }
    // Reached only by a State value that has no case above.
    return "?";
}

// Eight zero-padded digits, so 0x1F prints as 0x0000001F. With the prefix and the terminator that
// takes 11 of the 16 bytes.
std::string hex(std::uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", v);
    return b;
}

// The file's name says what it should be; without a known extension, what it turns out to be.
FileKind expected_kind(const std::string& path, const Report& r) {
    // The name wins over the content: a file called x.txd that turns out to hold a model is still
    // judged as a texture dictionary. The content decides only when the extension is unknown.
    FileKind k = kind_of_name(path);
    return k == FileKind::unknown ? r.kind() : k;
}

// ordered_json keeps keys in the order they are assigned, so the order of these statements is the
// order of the output. Several keys are left out, not set to null, when they don't apply (problem,
// trailing_at, root_filled, misfit_geometries, collision_version), so a reader must test for their
// presence.
ordered_json to_json(const std::string& path, const Report& r) {
    ordered_json j;
    j["file"] = path;
    j["size"] = r.file_size;
    j["state"] = state_name(r.state);
    if (!r.ok()) j["problem"] = {{"at", r.where}, {"in", r.path}, {"message", r.problem}};
    if (r.trailing_at) j["trailing_at"] = r.trailing_at;
    // Both tests are needed: a collision file gets no root entry whatever the report holds, and a
    // root type of 0 leaves these keys out for the other kinds.
    if (r.kind() != FileKind::collision && r.root_type) {
        j["root"] = chunk_name(r.root_type);
        j["stamp"] = hex(r.stamp);
        j["version"] = library_version(r.stamp);
        j["mixed_stamps"] = r.mixed_stamps;
        if (r.root_size_wrong) j["root_filled"] = r.root_filled;
    }
    if (r.kind() == FileKind::model) {
        j["frames"] = r.frames;
        j["frame_names"] = r.frame_names;
        j["geometries"] = r.geometries;
        j["atomics"] = r.atomics;
        if (r.misfit_geometries) j["misfit_geometries"] = r.misfit_geometries;
        j["textures"] = r.texture_names;
        j["collision"] = r.collision;
        if (r.collision) j["collision_version"] = r.collision_version;
    }
    if (r.kind() == FileKind::texture_dictionary) {
        j["texture_count"] = r.texture_count;
        // Starting from array() makes a dictionary without textures print [] where a default-made
        // value would print null.
        ordered_json list = ordered_json::array();
        for (const TextureInfo& t : r.textures)
            list.push_back({{"name", t.name}, {"mask", t.mask}, {"platform", platform_name(t.platform)},
                            {"width", t.width}, {"height", t.height}, {"format", t.format}});
        j["textures"] = list;
    }
    if (r.kind() == FileKind::collision) {
        ordered_json list = ordered_json::array();
        for (const ColModel& m : r.col_models)
            list.push_back({{"version", m.version}, {"name", m.name}, {"id", m.id}, {"offset", m.offset}, {"size", m.size}});
        j["models"] = list;
    }
    ordered_json tree = ordered_json::array();
    // The array is flat: nesting is told by each node's depth, not by arrays inside arrays.
    for (const Node& n : r.tree)
        tree.push_back({{"type", chunk_name(n.type)}, {"id", hex(n.type)}, {"offset", n.offset}, {"size", n.size},
                        {"stamp", hex(n.stamp)}, {"depth", n.depth}});
    j["chunks"] = r.chunks;
    j["tree"] = tree;
    // The report can list fewer nodes than it counted: 1000 listed of 5000 chunks gives false. For
    // a collision file the two numbers are not compared and the answer is true.
    j["tree_complete"] = r.tree.size() == r.chunks || r.kind() == FileKind::collision;
    ordered_json verdicts = ordered_json::array();
    // judge gets the same arguments here, in print_text and in cmd_inspect. Keep the three calls
    // alike, or the printed findings and the exit status stop agreeing.
    for (const Verdict& v : judge(r, expected_kind(path, r), true))
        verdicts.push_back(
            {{"severity", v.error ? "error" : "warning"}, {"problem", problem_name(v.problem)}, {"message", v.message}});
    j["findings"] = verdicts;
    return j;
}

// Shorter than the JSON: where a problem lies, the frame names, the misfit geometries and the
// texture masks appear only there.
void print_text(const std::string& path, const Report& r) {
    std::printf("%s: %llu bytes, %s\n", path.c_str(), static_cast<unsigned long long>(r.file_size),
                state_name(r.state));
    if (!r.ok()) std::printf("  problem: %s\n", r.problem.c_str());
    if (r.kind() != FileKind::collision && r.root_type)
        std::printf("  %s, stamp %s (RenderWare %s)%s\n", chunk_name(r.root_type).c_str(), hex(r.stamp).c_str(),
                    library_version(r.stamp).c_str(), r.mixed_stamps ? ", other stamps inside" : "");
    if (r.kind() == FileKind::model) {
        std::printf("  frames %u, geometries %u, atomics %u, collision %s\n", r.frames, r.geometries, r.atomics,
                    r.collision ? r.collision_version.c_str() : "none");
        std::string names;
        // The separator goes in front of each name but the first, so "a" and "b" give "a, b" with
        // nothing to trim.
        for (const auto& n : r.texture_names) names += (names.empty() ? "" : ", ") + n;
        std::printf("  textures: %s\n", names.empty() ? "none" : names.c_str());
    }
    if (r.kind() == FileKind::texture_dictionary) {
        std::printf("  %u texture(s)\n", r.texture_count);
        for (const TextureInfo& t : r.textures)
            std::printf("    %s  %ux%u  %s  %s\n", t.name.c_str(), t.width, t.height, t.format.c_str(),
                        platform_name(t.platform).c_str());
    }
    // There is no test of the kind here: a report without collision models simply prints nothing.
    for (const ColModel& m : r.col_models)
        std::printf("  %s model \"%s\" id %u at %llu, %u bytes\n", m.version.c_str(), m.name.c_str(), m.id,
                    static_cast<unsigned long long>(m.offset), m.size);
    if (r.kind() != FileKind::collision) {
        std::printf("  tree (%u chunks%s):\n", r.chunks, r.tree.size() < r.chunks ? ", the first listed" : "");
        // The star takes 2 * n.depth as the width of an empty string, so a node at depth 2 is
        // indented four spaces beyond the fixed two.
        for (const Node& n : r.tree)
            std::printf("  %*s%s  %s  at %llu, %u bytes\n", 2 * n.depth, "", chunk_name(n.type).c_str(),
                        hex(n.stamp).c_str(), static_cast<unsigned long long>(n.offset), n.size);
    }
    for (const Verdict& v : judge(r, expected_kind(path, r), true))
        std::printf("  %s: %s\n", v.error ? "error" : "warning", v.message.c_str());
}

}  // namespace

// Returns 1 for a usage mistake, for a file that can't be opened or measured, and for a finding
// that is an error. Warnings alone leave 0.
int cmd_inspect(const Args& in) {
    Args args = in;
    const bool json = take_flag(args, "--json");
    // take_flag has removed what it knows, so one path must be left. A leading dash is refused to
    // keep a mistyped option from being opened as a file.
    if (args.size() != 1 || args[0].starts_with("-")) return fail("usage: marvenko inspect FILE [--json]");
    FileSystem& fs = native_file_system();
    auto f = fs.open(args[0], OpenMode::read);
    if (!f) return fail(f.message());
    auto size = (*f)->size();
    if (!size) return fail(size.message());
    Report r = read_model(ByteSource::of(**f, 0, *size));
    if (json) std::printf("%s\n", to_json(args[0], r).dump(2).c_str());
    else print_text(args[0], r);
    // Done after printing, so a file with errors still gets its whole report before the status 1.
    for (const Verdict& v : judge(r, expected_kind(args[0], r), true))
        if (v.error) return 1;
    return 0;
}

// The path serves twice: its extension must name a known kind, and the same path is handed to
// make_model_file along with the label and size.
int cmd_fake_model(const Args& in) {
    Args args = in;
    std::string size_text, label;
    take_option(args, "--size", size_text);
    take_option(args, "--label", label);
    const char* usage = "usage: marvenko fake-model FILE.dff|FILE.txd|FILE.col [--size BYTES] [--label TEXT]";
    if (args.size() != 1 || args[0].starts_with("-") || kind_of_name(args[0]) == FileKind::unknown) return fail(usage);
    std::size_t size = 0;
    if (!size_text.empty()) {
        char* end = nullptr;
        unsigned long long v = std::strtoull(size_text.c_str(), &end, 10);
        // Text after the digits leaves *end set, so "12k" is refused, as is text without digits.
        // The limit is 67108864 bytes, itself allowed. A number too large for strtoull comes back
        // as its maximum and fails the same test.
        if (!end || *end || v > (64u << 20)) return fail(usage);
        size = static_cast<std::size_t>(v);
    }
    // The default label contains the path as typed, so files made under different names get
    // different labels.
    if (label.empty()) label = "fake model " + args[0];
    Bytes b = make_model_file(args[0], label, size);
    if (Status s = write_whole_file(native_file_system(), args[0], b.data(), b.size()); !s) return fail(s.message());
    return 0;
}

}  // namespace mv::tool
