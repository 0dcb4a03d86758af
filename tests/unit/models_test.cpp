// The model reader on the game's real files (each whole and cut short) and on a table of crafted
// ones: what it finds, where it says a file ends or breaks, and the verdicts the installer acts on.
#include <gtest/gtest.h>

#include <algorithm>

#include "archive/img.h"
#include "models/model_file.h"
#include "models/model_writer.h"
#include "test_support.h"

namespace mv::models {
namespace {

// Passes no limits of its own; the test of limits calls read_model itself to hand in smaller ones.
// No file name goes in either, so a report rests on the bytes alone and the name matters first
// when judge is given a kind.
Report read(const Bytes& b) { return read_model(ByteSource::of(b)); }

// Takes its bytes by value, so the caller's file stays as it was and one crafted file can serve
// many cases. Nothing checks the range: at + 4 must not pass the end. In a chunk's 12-byte header
// the type is at 0, the size at 4 and the stamp at 8, hence the many calls with 4 for the root's
// size.
Bytes with(Bytes b, std::size_t at, std::uint32_t v) {
    store_u32(b.data() + at, v);
    return b;
}

// Keeps the first n bytes; n must not be more than the size, or the end iterator runs past the
// buffer.
Bytes cut(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); }

// Gives one side of the verdicts, errors or warnings, in the order judge made them and with
// repeats kept. Tests compare the whole list, so an unexpected extra verdict, a repeated one or a
// changed order fails them as a missing one does.
std::vector<Problem> problems(const Report& r, FileKind kind, bool errors) {
    std::vector<Problem> out;
    for (const Verdict& v : judge(r, kind, true))
        if (v.error == errors) out.push_back(v.problem);
    return out;
}

// The chain of chunks of a whole file's tree whose body the byte `at` falls into (their headers
// whole before it): where a copy cut at `at` ends.
std::string path_at(const Report& whole, std::uint64_t at) {
    // Points into whole.tree, so the report must outlive the chain and its tree must not change
    // meanwhile.
    std::vector<const Node*> chain;
    for (const Node& n : whole.tree) {
        // The body is a half-open range, from offset + 12 up to but not including offset + 12 +
        // size. A root at 0 with a body of 100 holds cuts 12 to 111. A cut inside a chunk's header
        // belongs to its parent, and a chunk with an empty body never holds one.
        if (n.offset + 12 > at || at >= n.offset + 12 + n.size) continue;
        while (!chain.empty() && chain.back()->depth >= n.depth) chain.pop_back();
        // Nodes come with parents before their children, so what stays in the chain goes from the
        // root inward and the names join in that order.
        chain.push_back(&n);
    }
    std::string p;
    for (const Node* n : chain) {
        if (!p.empty()) p += '/';
        p += chunk_name(n->type);
    }
    return p;
}

// Owns a copy of the entry's bytes, so the list can be used after the archive session is closed.
struct RealFile {
    std::string name;
    Bytes bytes;
};

// Reports a failure to open or read through EXPECT, since ASSERT needs a function that returns
// void. The list may then come back empty or short, and loops over it would pass without testing
// anything; this is why two of the tests also count the files they saw.
std::vector<RealFile> veh_mods_entries() {
    std::vector<RealFile> out;
    auto session = ImgSession::open(native_file_system(), test::reference_dir() + "/img-samples/veh_mods.img",
                                    ImgSession::Access::read, ImgOptions{kSanAndreas});
    EXPECT_TRUE(session) << session.message();
    if (!session) return out;
    for (const auto& e : (*session)->entries()) {
        auto got = (*session)->get(e.name_text());
        // Two things can go wrong: the call itself may fail, or it may succeed and hold no value.
        // Both are checked before the double dereference below.
        EXPECT_TRUE(got && *got);
        if (got && *got) out.push_back({e.name_text(), **got});
    }
    return out;
}

std::size_t occurrences(const Bytes& b, std::string_view what) {
    std::size_t n = 0;
    // Moves on by one byte after a match, so overlapping matches count too: "aa" is found twice in
    // "aaa". The search ignores chunk borders, which makes it a check independent of the reader's
    // own walk.
    for (auto it = b.begin(); (it = std::search(it, b.end(), what.begin(), what.end())) != b.end(); ++it) ++n;
    return n;
}

TEST(ModelReader, TheGamesOwnModelsAndCollisionReadWhole) {
    MV_REQUIRE_REFERENCE();
    auto files = veh_mods_entries();
    std::size_t models = 0, collisions = 0;
    // Four raw bytes to look for in the file. Whether they occur anywhere must agree with the
    // reader's collision flag, for models with collision and without it.
    const std::string plugin_id("\xFA\xF2\x53\x02", 4);
    for (const RealFile& f : files) {
        SCOPED_TRACE(f.name);
        const Report r = read(f.bytes);
        EXPECT_EQ(r.state, State::complete) << r.problem;
        // The kind from the name is compared with the kind the reader found in the content; the
        // two are reached separately.
        const FileKind kind = kind_of_name(f.name);
        EXPECT_EQ(r.kind(), kind);
        // The streamed message is evaluated only when the check fails, that is when the list has
        // an entry, so front() is never called on an empty list.
        EXPECT_TRUE(judge(r, kind, true).empty()) << judge(r, kind, true).front().message;
        if (kind == FileKind::model) {
            ++models;
            EXPECT_EQ(r.stamp, kSanAndreasStamp);
            EXPECT_FALSE(r.mixed_stamps);
            EXPECT_GE(r.frames, 1u);
            EXPECT_GE(r.geometries, 1u);
            EXPECT_GE(r.atomics, 1u);
            EXPECT_FALSE(r.texture_names.empty());
            EXPECT_EQ(r.collision, occurrences(f.bytes, plugin_id) > 0);
        } else {
            ++collisions;
            // Each collision model starts with its tag, so the raw count of tags must equal the
            // number of models the reader split the file into.
            EXPECT_EQ(r.col_models.size(), occurrences(f.bytes, "COL3"));
            for (const ColModel& m : r.col_models) EXPECT_EQ(m.version, "COL3");
        }
    }
    // Exact counts catch a listing that lost entries, which the loop above would not notice.
    EXPECT_EQ(models, 194u);
    EXPECT_EQ(collisions, 1u);
}

TEST(ModelReader, EveryRealFileCutShortSaysWhereItEnds) {
    MV_REQUIRE_REFERENCE();
    for (const RealFile& f : veh_mods_entries()) {
        SCOPED_TRACE(f.name);
        const Report whole = read(f.bytes);
        // Skips by content, not by name: the offsets below depend on a root chunk with a header of
        // 12 bytes, which a collision file does not have.
        if (whole.kind() != FileKind::model) continue;
        // The end of the root chunk, not of the file: an archive entry may be padded after it, and
        // a cut in the padding would lose nothing of the model.
        const std::uint64_t end = whole.tree.front().offset + 12 + whole.tree.front().size;
        // Cuts right after the root's header, one byte into the next header, a little further on,
        // deep in the file, and one byte before the end. The last is the smallest loss that must
        // still be noticed.
        for (std::uint64_t at : {std::uint64_t{12}, std::uint64_t{13}, std::uint64_t{60}, end / 3, end / 2, end - 1}) {
            SCOPED_TRACE(at);
            const Report r = read(cut(f.bytes, at));
            EXPECT_EQ(r.state, State::cut_short) << r.problem;
            EXPECT_EQ(r.where, at);
            // The expected path comes from the tree of the whole file, so the reader must name the
            // same innermost chunk when it has only the part before the cut.
            EXPECT_EQ(r.path, path_at(whole, at));
            EXPECT_EQ(problems(r, FileKind::model, true), std::vector<Problem>{Problem::cut_short});
        }
    }
}

// The game's models as other tools leave them: every chunk stamped as GTA III's without the
// geometries converted (each geometry is then misread), and the clump's size field off either way
// around chunks that are whole (which the game does not read).
TEST(ModelReader, TheGamesOwnModelsRestampedOrWithTheirRootSizeOff) {
    MV_REQUIRE_REFERENCE();
    std::size_t models = 0;
    for (const RealFile& f : veh_mods_entries()) {
        if (kind_of_name(f.name) != FileKind::model) continue;
        SCOPED_TRACE(f.name);
        ++models;
        const Report whole = read(f.bytes);
        // The tree can be capped below the number of chunks read. Were it capped here, the loop
        // below would leave some chunks with their old stamp and the test would no longer be about
        // a full restamp.
        ASSERT_EQ(whole.tree.size(), whole.chunks);
        Bytes restamped = f.bytes;
        // Changes only the stamp field, 8 bytes into each header. No byte moves, so the offsets
        // taken from the first reading stay right throughout the loop.
        for (const Node& n : whole.tree) store_u32(restamped.data() + n.offset + 8, 0x0800FFFF);
        const Report r = read(restamped);
        EXPECT_EQ(r.state, State::complete) << r.problem;
        // Every geometry is counted as a misfit, yet the next check wants a single error: judge
        // sums them up in one verdict instead of giving one for each.
        EXPECT_EQ(r.misfit_geometries, whole.geometries);
        EXPECT_EQ(problems(r, FileKind::model, true), std::vector<Problem>{Problem::geometry_for_later_version});

        const std::uint32_t size = whole.tree.front().size;
        // One byte too many, far too many, one too few and none at all. The zero shows that even
        // an empty claim does not stop the reader from going through the chunks.
        for (std::uint32_t claimed : {size + 1, size + 5000, size - 1, 0u}) {
            SCOPED_TRACE(claimed);
            const Report off = read(with(f.bytes, 4, claimed));
            EXPECT_EQ(off.state, State::complete) << off.problem;
            // The size the chunks really fill, worked out from the chunks themselves, so it is the
            // original size whatever the header claims.
            EXPECT_EQ(off.root_filled, size);
            EXPECT_EQ(problems(off, FileKind::model, true), std::vector<Problem>{});
            EXPECT_EQ(problems(off, FileKind::model, false), std::vector<Problem>{Problem::root_size});
        }
    }
    EXPECT_EQ(models, 194u);
}

TEST(ModelReader, CollisionFileCutShort) {
    const Bytes col = make_model_file("parts.col", "label", 400);
    const Report whole = read(col);
    ASSERT_EQ(whole.state, State::complete) << whole.problem;
    // Must stop the test on failure, since the next line indexes the first model.
    ASSERT_EQ(whole.col_models.size(), 1u);
    EXPECT_EQ(whole.col_models[0].name, "parts");
    // The model is longer than 100 bytes, so the cut falls inside it, and the report's position is
    // the length of what was left.
    const Report r = read(cut(col, 100));
    EXPECT_EQ(r.state, State::cut_short);
    EXPECT_EQ(r.where, 100u);
    EXPECT_EQ(problems(r, FileKind::collision, true), std::vector<Problem>{Problem::cut_short});
}

// A clump built from parts, each chunk's size its body's.
Bytes clump_of(std::initializer_list<Bytes> parts, std::uint32_t stamp = kSanAndreasStamp) {
    // The stamp goes on the clump's own header only. The parts are already built and keep theirs,
    // so a case that wants one stamp throughout must pass it to the parts as well.
    return chunk(kClump, joined(parts), stamp);
}

// The struct holds the count and then 56 zero bytes for each frame: 4 + 2 * 56 = 116 bytes for two
// names. After it comes one extension per frame in the same order, so names belong to frames by
// position.
Bytes frames_named(std::initializer_list<std::string> names) {
    ByteWriter s;
    s.u32(static_cast<std::uint32_t>(names.size()));
    for (std::size_t i = 0; i < names.size() * 56; ++i) s.u8(0);
    Bytes body = chunk(kStruct, s.bytes());
    for (const std::string& n : names) {
        Bytes e = chunk(kExtension, chunk(kFrameNamePlugin, n));
        body.insert(body.end(), e.begin(), e.end());
    }
    return chunk(kFrameList, body);
}

// The texture's name gets an explicit zero at its end, and the four zeros of the second string are
// built by count, because a literal passed as a C string would end at the first zero.
Bytes material_with(const std::string& texture) {
    Bytes tex = chunk(kTexture, joined({chunk(kStruct, Bytes(4, 0)), chunk(kString, texture + '\0'),
                                        chunk(kString, std::string(4, '\0')), chunk(kExtension, Bytes{})}));
    return chunk(kMaterial, joined({chunk(kStruct, Bytes(28, 0)), tex, chunk(kExtension, Bytes{})}));
}

// The struct comes to 88 bytes and ends there, with nothing after the fixed fields. The name has
// 32 bytes, so one of exactly 32 characters leaves no room for a closing zero; the case of a name
// filling its field depends on that.
Bytes native(std::uint32_t platform, const std::string& name) {
    ByteWriter s;
    s.u32(platform);
    s.u32(0);
    s.fixed(name, 32);
    s.fixed("", 32);
    s.u32(0x500);
    s.u32(21);
    s.u16(8);
    s.u16(8);
    s.u8(32);
    s.u8(1);
    s.u8(4);
    s.u8(0);
    return chunk(kTextureNative, joined({chunk(kStruct, s.bytes()), chunk(kExtension, Bytes{})}));
}

// Ends with the last texture and adds no extension chunk. That difference from the writer's
// dictionary decides a case below: when the root claims too much, this one counts as cut short,
// while one with its extension only gets a warning about the root's size. The stamp goes on the
// dictionary and its struct, not on the textures passed in.
Bytes dictionary_of(std::initializer_list<Bytes> natives, std::uint32_t stamp = kSanAndreasStamp) {
    ByteWriter s;
    s.u16(static_cast<std::uint16_t>(natives.size()));
    s.u16(2);
    Bytes body = chunk(kStruct, s.bytes(), stamp);
    for (const Bytes& n : natives) body.insert(body.end(), n.begin(), n.end());
    return chunk(kTextureDictionary, body, stamp);
}

// The first argument is a copy, so the original is unchanged and the same bytes may even be given
// for both arguments.
Bytes plus(Bytes b, const Bytes& tail) {
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// Wraps an empty extension the given number of times, which puts levels + 1 extensions under the
// clump: 21 for nested(20), which is accepted, and 41 for nested(40), which is refused. The cases
// only show that the limit lies between these.
Bytes nested(int levels) {
    Bytes b = chunk(kExtension, Bytes{});
    for (int i = 0; i < levels; ++i) b = chunk(kExtension, b);
    return clump_of({chunk(kStruct, Bytes(12, 0)), b});
}

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The name never reaches the reader; it only gives the kind that the file is judged as. Both lists
// are exact, so an empty one means that there must be no such verdict.
struct Crafted {
    const char* what;
    const char* name;
    Bytes bytes;
    State state;
    std::vector<Problem> errors;
    std::vector<Problem> warnings;
};

TEST(ModelReader, CraftedFiles) {
    // Byte positions the cases patch: the clump's header is at 0 with its size at 4, the struct's
    // at 12 with its size at 16 and its body from 24 to 35, the frame list's at 36 with its size
    // at 40. The last chunk is an empty extension, 12 bytes of header only, so cutting 12 bytes
    // removes just that. Reordering these parts would make the patches hit other fields.
    const Bytes ok_clump = clump_of({chunk(kStruct, Bytes(12, 0)), frames_named({"body"}),
                                     chunk(kGeometryList, chunk(kStruct, Bytes(4, 0))), chunk(kExtension, Bytes{})});
    const Bytes txd = dictionary_of({native(kPlatformD3D9, "body")});
    const Bytes whole_txd = make_model_file("a.txd", "x");
    // A wrong size is treated by where it stands. In an inner chunk it makes the file damaged; in
    // the root it is only a warning, as long as the chunks themselves are whole. A claim of 24
    // covers the struct alone (12 of header, 12 of body), and the rest is still read: uncut, the
    // file is complete, but cut 5 bytes before its end it is cut short, although it holds more
    // than the root claims.
    const Crafted cases[] = {
        {"the writer's model", "a.dff", make_model_file("a.dff", "x", 3000), State::complete, {}, {}},
        {"the writer's textures", "a.txd", make_model_file("a.txd", "x", 3000), State::complete, {}, {}},
        {"the writer's collision", "a.col", make_model_file("a.col", "x"), State::complete, {}, {}},
        {"a clump with an archive sector's padding", "a.dff", plus(ok_clump, Bytes(2000, 0)), State::complete, {}, {}},
        {"a texture dictionary named as a model", "a.dff", txd, State::complete, {Problem::wrong_kind}, {}},
        {"a model named as a texture dictionary", "a.txd", ok_clump, State::complete, {Problem::wrong_kind}, {}},
        {"a collision file named as a model", "a.dff", make_model_file("a.col", "x"), State::complete,
         {Problem::wrong_kind}, {}},
        {"text named as a model", "a.dff", text("new model bytes"), State::not_renderware, {Problem::not_renderware}, {}},
        // Bytes 8 to 11 ("mod ") read as a stamp of some version, "GTA " as the root's type.
        {"a readme named as a model", "a.dff", text("GTA car mod readme.\r\nPut the files into gta3.img."),
         State::not_renderware, {Problem::not_renderware}, {}},
        {"a readme with a byte order mark", "a.txd", plus(Bytes{0xEF, 0xBB, 0xBF}, text("Readme\r\n1. Install")),
         State::not_renderware, {Problem::not_renderware}, {}},
        {"notes named as a collision file", "a.col", text("COLLISION notes: none"), State::not_renderware,
         {Problem::not_renderware}, {}},
        {"a picture named as a model", "a.dff",
         plus(Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0x0D}, text("IHDR and the rest")),
         State::not_renderware, {Problem::not_renderware}, {}},
        {"an empty file", "a.txd", Bytes{}, State::not_renderware, {Problem::not_renderware}, {}},
        {"a struct claiming more than its clump", "a.dff", with(ok_clump, 16, 5000), State::damaged,
         {Problem::damaged}, {}},
        {"a frame list one byte longer than its chunks", "a.dff", with(ok_clump, 40, load_u32(ok_clump.data() + 40) + 1),
         State::damaged, {Problem::damaged}, {}},
        // The game reads the root's chunks by their own sizes, never the root's.
        {"a clump claiming far past the end of the file", "a.dff", with(ok_clump, 4, 0xFFFFFFF0u), State::complete, {},
         {Problem::root_size}},
        {"a clump claiming a few bytes more, then padding", "a.dff",
         plus(with(ok_clump, 4, load_u32(ok_clump.data() + 4) + 5), Bytes(2000, 0)), State::complete, {},
         {Problem::root_size}},
        {"a clump whose size takes in zeros after its extension", "a.dff",
         plus(with(ok_clump, 4, load_u32(ok_clump.data() + 4) + 24), Bytes(24, 0)), State::complete, {},
         {Problem::root_size}},
        {"a clump claiming only its struct", "a.dff", with(ok_clump, 4, 24), State::complete, {}, {Problem::root_size}},
        {"a clump claiming less than its last chunk", "a.dff", with(ok_clump, 4, load_u32(ok_clump.data() + 4) - 5),
         State::complete, {}, {Problem::root_size}},
        {"a texture dictionary claiming past the end", "a.txd", with(whole_txd, 4, load_u32(whole_txd.data() + 4) + 100),
         State::complete, {}, {Problem::root_size}},
        {"a texture dictionary without its extension, claiming past the end", "a.txd",
         with(txd, 4, load_u32(txd.data() + 4) + 100), State::cut_short, {Problem::cut_short}, {}},
        {"a clump claiming past bytes after it", "a.dff",
         plus(with(ok_clump, 4, load_u32(ok_clump.data() + 4) + 40), Bytes(13, 'x')), State::complete, {},
         {Problem::root_size, Problem::trailing_bytes}},
        {"a clump claiming only its struct, cut inside its extension", "a.dff",
         cut(with(ok_clump, 4, 24), ok_clump.size() - 5), State::cut_short, {Problem::cut_short}, {}},
        {"a clump cut inside its header", "a.dff", cut(ok_clump, 30), State::cut_short, {Problem::cut_short}, {}},
        {"a clump cut where its last chunk begins", "a.dff", cut(ok_clump, ok_clump.size() - 12), State::cut_short,
         {Problem::cut_short}, {}},
        {"a clump claiming past the end, cut inside a chunk", "a.dff",
         cut(with(ok_clump, 4, 0xFFFFFFF0u), ok_clump.size() - 20), State::cut_short, {Problem::cut_short}, {}},
        {"bytes after the clump", "a.dff", plus(ok_clump, Bytes(13, 'x')), State::complete, {},
         {Problem::trailing_bytes}},
        {"a few bytes in a container that hold no chunk", "a.dff",
         clump_of({chunk(kStruct, Bytes(12, 0)), chunk(kExtension, Bytes{1, 2, 3})}), State::damaged,
         {Problem::damaged}, {}},
        {"chunks nested too deep", "a.dff", nested(40), State::damaged, {Problem::damaged}, {}},
        {"chunks nested as deep as allowed", "a.dff", nested(20), State::complete, {}, {}},
        {"textures for PlayStation 2", "a.txd", dictionary_of({native(0x00325350, "body")}), State::complete,
         {Problem::console_textures}, {}},
        {"textures for Xbox among PC ones", "a.txd", dictionary_of({native(kPlatformD3D8, "a"), native(5, "b")}),
         State::complete, {Problem::console_textures}, {}},
        {"Vice City's stamp", "a.dff",
         clump_of({chunk(kStruct, Bytes(12, 0), 0x1003FFFF)}, 0x1003FFFF), State::complete, {},
         {Problem::other_game_stamp}},
        {"GTA III's textures", "a.txd", dictionary_of({native(kPlatformD3D8, "a")}, 0x0C02FFFF), State::complete, {},
         {Problem::other_game_stamp}},
        {"a vehicle without collision", "car.dff",
         clump_of({chunk(kStruct, Bytes(12, 0)), frames_named({"car", "chassis_dummy"})}), State::complete, {},
         {Problem::vehicle_without_collision}},
        {"a vehicle with collision", "car.dff",
         clump_of({chunk(kStruct, Bytes(12, 0)), frames_named({"car", "chassis_dummy"}),
                   chunk(kExtension, chunk(kCollisionPlugin, make_model_file("car.col", "c")))}),
         State::complete, {}, {}},
        {"a texture name longer than a dictionary holds", "a.dff",
         clump_of({chunk(kStruct, Bytes(12, 0)),
                   chunk(kGeometryList,
                         joined({chunk(kStruct, Bytes(4, 0)),
                                 chunk(kGeometry, joined({chunk(kStruct, Bytes(16, 0)),
                                                          chunk(kMaterialList,
                                                                joined({chunk(kStruct, Bytes(8, 0)),
                                                                        material_with(std::string(40, 'l'))}))}))}))}),
         State::complete, {}, {Problem::long_name}},
        {"a texture name filling its field", "a.txd", dictionary_of({native(kPlatformD3D9, std::string(32, 'n'))}),
         State::complete, {}, {Problem::long_name}},
        {"a collision model shorter than its header", "a.col", with(make_model_file("a.col", "x"), 4, 10),
         State::damaged, {Problem::damaged}, {}},
        {"bytes after a collision model", "a.col", plus(make_model_file("a.col", "x"), Bytes{'x', 'y', 'z', 'w', 1, 2, 3, 4}),
         State::complete, {}, {Problem::trailing_bytes}},
        {"a collision file cut inside the next model's tag", "a.col", plus(make_model_file("a.col", "x"), Bytes{'C', 'O', 'L'}),
         State::cut_short, {Problem::cut_short}, {}},
        // Before library version 3.4 a geometry's struct carries three lighting floats after its
        // counts, and the game reads them by the struct's stamp.
        {"San Andreas' geometry", "a.dff", make_geometry_model(kSanAndreasStamp, false), State::complete, {}, {}},
        {"San Andreas' geometry restamped as GTA III's", "a.dff", make_geometry_model(0x0800FFFF, false),
         State::complete, {Problem::geometry_for_later_version}, {Problem::other_game_stamp}},
        {"San Andreas' geometry restamped 3.1.0.0", "a.dff", make_geometry_model(0x00000310, false), State::complete,
         {Problem::geometry_for_later_version}, {Problem::other_game_stamp}},
        {"San Andreas' geometry restamped 3.3.0.2", "a.dff", make_geometry_model(0x0C02FFFF, false), State::complete,
         {Problem::geometry_for_later_version}, {Problem::other_game_stamp}},
        {"Vice City's 3.4 geometry", "a.dff", make_geometry_model(0x1003FFFF, false), State::complete, {},
         {Problem::other_game_stamp}},
        {"a 3.3 geometry restamped 3.4.0.3", "a.dff", make_geometry_model(0x1003FFFF, true), State::complete,
         {Problem::geometry_for_earlier_version}, {Problem::other_game_stamp}},
        {"GTA III's geometry", "a.dff", make_geometry_model(0x0800FFFF, true), State::complete, {},
         {Problem::other_game_stamp}},
        {"GTA III's geometry restamped as San Andreas'", "a.dff", make_geometry_model(kSanAndreasStamp, true),
         State::complete, {Problem::geometry_for_earlier_version}, {}},
        // Its vertex count (at byte 96) no longer matches the bytes: the struct fits neither layout.
        {"a geometry struct of neither layout", "a.dff", with(make_geometry_model(0x0800FFFF, false), 96, 5),
         State::complete, {}, {Problem::other_game_stamp}},
    };
    for (const Crafted& c : cases) {
        SCOPED_TRACE(c.what);
        const Report r = read(c.bytes);
        // EXPECT rather than ASSERT, so one failing case does not hide the ones after it; the
        // trace above tells which case it was.
        EXPECT_EQ(r.state, c.state) << r.problem;
        EXPECT_EQ(problems(r, kind_of_name(c.name), true), c.errors);
        EXPECT_EQ(problems(r, kind_of_name(c.name), false), c.warnings);
    }
}

// What a translation of a verdict needs beside the English message.
TEST(ModelReader, VerdictsCarryTheirDetails) {
    // Returns the first verdict of the wanted problem and ignores the others, since a file can
    // have several. If there is none, the test is marked as failed and gets an empty verdict, so
    // the checks after it still run.
    auto only = [](const Bytes& b, const char* name, Problem p) {
        for (const Verdict& v : judge(read(b), kind_of_name(name), true))
            if (v.problem == p) return v;
        ADD_FAILURE() << "no verdict " << problem_name(p);
        return Verdict{p, false, ""};
    };
    // The layout has no lighting floats, but the stamp is of a version that expects them.
    const Bytes restamped = make_geometry_model(0x0800FFFF, false);
    // After the clump's header, its struct, the geometry list's header and struct.
    const Verdict g = only(restamped, "a.dff", Problem::geometry_for_later_version);
    EXPECT_TRUE(g.error);
    // Each struct counts with its own header, 12 + 12 and 12 + 4, so the sum is 64: where the
    // geometry chunk's header begins, not its struct or its counts.
    EXPECT_EQ(g.at, 12u + 24 + 12 + 16);
    EXPECT_EQ(g.count, 1u);
    EXPECT_EQ(g.stamp, 0x0800FFFFu);
    EXPECT_EQ(g.version, "3.2.0.0");
    EXPECT_EQ(g.game, "GTA III");
    // The stamp is printed without its leading zero, so the text has seven digits where the
    // constant above has eight.
    EXPECT_NE(g.message.find("laid out for RenderWare 3.4 or later, but stamped 0x800FFFF (RenderWare 3.2.0.0"),
              std::string::npos)
        << g.message;

    const Bytes clump = make_model_file("a.dff", "x");
    const Verdict r = only(with(clump, 4, 5000), "a.dff", Problem::root_size);
    EXPECT_FALSE(r.error);
    // The name holds the root chunk alone here, the count what the header claims and the limit
    // what the chunks fill, which is the file without the root's 12-byte header.
    EXPECT_EQ(r.name, "Clump");
    EXPECT_EQ(r.count, 5000u);
    EXPECT_EQ(r.limit, clump.size() - 12);

    const Verdict c = only(cut(clump, 30), "a.dff", Problem::cut_short);
    // The struct's body starts at 24, after two headers, so a cut at 30 leaves 6 bytes of it. For
    // a cut the name is the whole path, not one chunk's name.
    EXPECT_EQ(c.at, 30u);
    EXPECT_EQ(c.name, "Clump/Struct");

    const Verdict t = only(text("Readme for my car\r\nmore"), "a.dff", Problem::not_renderware);
    // Only the first line is quoted, without its line ending and without the text that follows.
    EXPECT_NE(t.message.find("it holds text (\"Readme for my car\")"), std::string::npos) << t.message;
}

TEST(ModelReader, WhatAModelAndADictionaryHold) {
    // The structs of the geometry list and the material list are all zeros, so they announce
    // nothing. The one geometry and the textures expected below must come from the chunks found,
    // not from a declared count.
    const Bytes model =
        clump_of({chunk(kStruct, Bytes(12, 0)), frames_named({"body", "wheel"}),
                  chunk(kGeometryList,
                        joined({chunk(kStruct, Bytes(4, 0)),
                                chunk(kGeometry, joined({chunk(kStruct, Bytes(16, 0)),
                                                         chunk(kMaterialList, joined({chunk(kStruct, Bytes(8, 0)),
                                                                                      material_with("paint"),
                                                                                      material_with("PAINT"),
                                                                                      material_with("glass")}))}))})),
                  chunk(kAtomic, chunk(kStruct, Bytes(16, 0))), chunk(kAtomic, chunk(kStruct, Bytes(16, 0)))});
    const Report m = read(model);
    ASSERT_EQ(m.state, State::complete) << m.problem;
    EXPECT_EQ(m.frames, 2u);
    EXPECT_EQ(m.frame_names, (std::vector<std::string>{"body", "wheel"}));
    EXPECT_EQ(m.geometries, 1u);
    EXPECT_EQ(m.atomics, 2u);
    // Three materials give two names: the first spelling is kept, "PAINT" adds nothing, and the
    // order is that of the file.
    EXPECT_EQ(m.texture_names, (std::vector<std::string>{"paint", "glass"}));  // names match in any case

    const Report t = read(make_model_file("admiral.txd", "label"));
    ASSERT_EQ(t.state, State::complete) << t.problem;
    // Stops here if the list is empty, since the checks below index its first entry.
    ASSERT_EQ(t.textures.size(), 1u);
    EXPECT_EQ(t.texture_count, 1u);
    EXPECT_EQ(t.textures[0].name, "admiral");
    EXPECT_EQ(t.textures[0].format, "DXT1");
    EXPECT_EQ(t.textures[0].width, 4u);
    EXPECT_EQ(platform_name(t.textures[0].platform), "Direct3D 9");
}

TEST(ModelReader, StampsAndNames) {
    EXPECT_EQ(library_version(kSanAndreasStamp), "3.6.0.3");
    // In packed stamps the top six bits give the second number and the low six bits of the upper
    // half the last one: 0x1003 gives 4 and 3, 0x0C02 gives 3 and 2.
    EXPECT_EQ(library_version(0x1003FFFF), "3.4.0.3");
    EXPECT_EQ(library_version(0x0C02FFFF), "3.3.0.2");
    EXPECT_EQ(library_version(0x0800FFFF), "3.2.0.0");
    EXPECT_EQ(library_version(0x0401FFFF), "3.1.0.1");
    // An old stamp is the plain number, its hexadecimal digits being the version's: 0x310 is
    // 3.1.0.
    EXPECT_EQ(library_version(0x00000310), "3.1.0.0");
    EXPECT_EQ(library_version(0x00000300), "3.0.0.0");
    EXPECT_EQ(library_version(0x00000311), "?");  // from 3.1.0.1 on, versions are packed
    // Four letters "m" in ASCII, the kind of value that turns up when text is read as a header; it
    // must not pass for a version.
    EXPECT_EQ(library_version(0x6D6D6D6D), "?");
    EXPECT_TRUE(geometry_lighting(0x0C02FFFF));
    EXPECT_FALSE(geometry_lighting(0x1003FFFF));
    // Folders and letter case do not matter, and below only the last extension counts, so a backup
    // copy is not taken for a texture dictionary.
    EXPECT_EQ(kind_of_name("models\\ADMIRAL.DFF"), FileKind::model);
    EXPECT_EQ(kind_of_name("a.txd.bak"), FileKind::unknown);
}

TEST(ModelReader, LimitsAndFailingSourcesEndInAReport) {
    // More chunks than allowed.
    Bytes many = chunk(kStruct, Bytes(12, 0));
    // With the clump and its struct this makes 52 chunks, well over the 20 allowed below.
    for (int i = 0; i < 50; ++i) many = plus(many, chunk(kExtension, Bytes{}));
    Limits small;
    small.chunks = 20;
    // Lower than the limit on chunks, so the tree has to stop growing while the reader is still
    // going on; the two limits are tested apart in one reading.
    small.tree_nodes = 5;
    const Report r = read_model(ByteSource::of(chunk(kClump, many)), small);
    EXPECT_EQ(r.state, State::damaged);
    EXPECT_LE(r.tree.size(), 5u);
    // A source that gives nothing.
    const ByteSource broken = ByteSource::pulled(1000, [](std::uint64_t, std::uint8_t*, std::size_t) -> Result<std::size_t> {
        // The source promises 1000 bytes but fails at every pull, so not even the first header can
        // be read.
        return make_error("the disk is gone");
    });
    const Report b = read_model(broken);
    // Asks only that a failed read is not taken for a whole file; which other state is reported is
    // left open.
    EXPECT_NE(b.state, State::complete);
}

}  // namespace
}  // namespace mv::models
