// What is inside the game's model files: the chunk trees of models (.dff) and texture
// dictionaries (.txd), and collision files (.col). A model the game cannot read crashes it at
// start, long after the installation that put it there, so files are looked at before they go in.
//
// The reader is bounded: every size is checked against its parent and the file before it is
// used, the tree's depth and the number of chunks are limited, only headers and the small
// structures that carry names and counts are read (through one fixed buffer), and nothing is
// allocated from a size the file claims. Whatever the bytes, it ends with a report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_source.h"

namespace mv::models {

// Chunk types of the game's RenderWare files.
enum ChunkType : std::uint32_t {
    kStruct = 0x01,
    kString = 0x02,
    kExtension = 0x03,
    kTexture = 0x06,
    kMaterial = 0x07,
    kMaterialList = 0x08,
    kFrameList = 0x0E,
    kGeometry = 0x0F,
    kClump = 0x10,
    kAtomic = 0x14,
    kTextureNative = 0x15,
    kTextureDictionary = 0x16,
    kGeometryList = 0x1A,
    kAnimDictionary = 0x2B,
    kCollisionPlugin = 0x0253F2FA,
    kFrameNamePlugin = 0x0253F2FE,
};

// The library stamp of San Andreas' own files (RenderWare 3.6.0.3).
inline constexpr std::uint32_t kSanAndreasStamp = 0x1803FFFF;

// Texture Native platform ids the PC game loads.
inline constexpr std::uint32_t kPlatformD3D8 = 8;
inline constexpr std::uint32_t kPlatformD3D9 = 9;

// Limits of one read: beyond them the file is refused as damaged, or (for what is kept for the
// report) the rest is counted but not listed.
struct Limits {
    int depth = 24;
    std::uint32_t chunks = 2'000'000;
    std::size_t tree_nodes = 20'000;  // kept for `inspect`
    std::size_t names = 4'096;        // frame, texture and collision model names kept
};

enum class FileKind { unknown, model, texture_dictionary, collision };

// The kind a file name's extension promises (.dff, .txd, .col; any case); unknown for others.
FileKind kind_of_name(const std::string& name);

enum class State {
    complete,
    cut_short,        // the file ends before a size it claims: `where` is its length
    damaged,          // sizes that do not fit inside their parent, a tree too deep or too large
    not_renderware,   // neither a chunk tree nor a collision file (text, a picture, an archive)
};

struct Node {
    std::uint32_t type = 0;
    std::uint32_t size = 0;   // as claimed
    std::uint32_t stamp = 0;
    std::uint64_t offset = 0;
    int depth = 0;
};

struct TextureInfo {
    std::string name;
    std::string mask;
    std::uint32_t platform = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::string format;  // "DXT1", "8888", "PAL8 8888", ... or empty where the platform's layout is unknown
    bool name_unterminated = false;  // the 32-byte name field holds no terminator
};

struct ColModel {
    std::string version;  // "COLL", "COL2", "COL3", "COL4"
    std::string name;
    std::uint16_t id = 0;
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
};

struct Report {
    State state = State::complete;
    std::uint64_t file_size = 0;
    // Where the trouble lies (a byte offset) and what it is, for State other than complete.
    std::uint64_t where = 0;
    std::string problem;
    // The chunk being read where the file ends or the damage lies: "Clump/Geometry List/Geometry".
    std::string path;

    std::uint32_t root_type = 0;  // the first chunk's type (after an animation dictionary)
    std::uint32_t stamp = 0;      // its library stamp
    bool mixed_stamps = false;    // some chunk carries another stamp

    // Models.
    std::uint32_t frames = 0;      // as the frame list says
    std::uint32_t geometries = 0;  // geometry chunks read
    std::uint32_t atomics = 0;     // atomic chunks read
    std::vector<std::string> frame_names;
    std::vector<std::string> texture_names;  // each once, in the order first named (any case)
    std::size_t longest_texture_name = 0;
    bool collision = false;                  // a collision block inside the model
    std::string collision_version;

    // Texture dictionaries.
    std::uint16_t texture_count = 0;  // as the dictionary says
    std::vector<TextureInfo> textures;

    // Collision files.
    std::vector<ColModel> col_models;

    // Where bytes begin that follow the tree (or the last collision model) and are not an archive
    // sector's zero padding; 0 when there are none. The game does not read them.
    std::uint64_t trailing_at = 0;

    // A root (clump or texture dictionary) whose size field is wrong while the chunks inside it are
    // whole, read by their own sizes up to its closing extension as the game reads them (it never
    // reads the root's size): the size it claims and what they fill.
    bool root_size_wrong = false;
    std::uint32_t root_claimed = 0;
    std::uint64_t root_filled = 0;

    // Geometries whose struct is laid out for another library version than its stamp names (a
    // file restamped without conversion: the game reads it a field off), and the first one: where
    // its Geometry chunk lies and its struct's stamp.
    std::uint32_t misfit_geometries = 0;
    std::uint64_t misfit_at = 0;
    std::uint32_t misfit_stamp = 0;

    std::vector<Node> tree;      // in file order, at most Limits::tree_nodes
    std::uint32_t chunks = 0;    // every chunk read
    bool names_cut = false;      // more names than Limits::names

    FileKind kind() const;
    bool ok() const { return state == State::complete; }
};

// Reads the file through `source` (a file, memory, a pulled archive entry).
Report read_model(const ByteSource& source, const Limits& limits = {});

// "Clump", "Texture Native", ... or "0x253F2FA".
std::string chunk_name(std::uint32_t type);
// "3.6.0.3" for 0x1803FFFF; "?" for a stamp of no RenderWare version. Versions before 3.1.0.1
// are stored plainly (0x300 to 0x310 for 3.0.0.0 to 3.1.0.0), later ones packed with the build
// in the low 16 bits.
std::string library_version(std::uint32_t stamp);
// Whether a geometry struct of this stamp carries the three lighting floats after its counts, as
// the library read them before version 3.4.
bool geometry_lighting(std::uint32_t stamp);
// The game whose own files carry the stamp ("San Andreas", "Vice City", "GTA III"), or empty.
std::string stamp_game(std::uint32_t stamp);
// "Direct3D 9", "PlayStation 2", "Xbox", ... for a Texture Native platform id.
std::string platform_name(std::uint32_t platform);
bool pc_platform(std::uint32_t platform);

// What stands between a file and the game. Errors make the game fail to load the file (most
// often it crashes at start); warnings are what an author should look at. Each value names the
// fields of its Verdict it fills besides the message.
enum class Problem {
    // error: the file ends before its tree does. at: where it ends; name: the chunks it ends
    // inside ("Clump/Geometry List"), or a collision model's name.
    cut_short,
    // error: sizes that do not fit, a tree too deep or too large, a file that cannot be read.
    // at: where; name: the chunks the damage lies inside.
    damaged,
    // error: no chunk tree and no collision file at all (text, a picture, an archive renamed).
    // count: the file's size.
    not_renderware,
    // error: a .dff that is no clump, a .txd that is no texture dictionary, ... kind: what the file
    // is; name: its first chunk, where it is a chunk tree of another kind.
    wrong_kind,
    // error: textures for a platform the PC game cannot load. name: the first such texture;
    // platform: its platform.
    console_textures,
    // error: a geometry laid out for library version 3.4 or later (no lighting floats) in a file
    // stamped older: the game reads twelve bytes too many and misreads the rest. at: the first such
    // Geometry chunk; count: how many geometries; stamp, version, game: its struct's stamp.
    geometry_for_later_version,
    // error: the reverse: a geometry laid out for a version before 3.4 (with lighting floats)
    // stamped 3.4 or later. The same fields.
    geometry_for_earlier_version,
    // warning: another game's (or version's) library stamp. stamp, version, game: the file's.
    other_game_stamp,
    // warning: a vehicle model with no collision block inside. No fields.
    vehicle_without_collision,
    // warning: a name longer than the field the game keeps it in. name: the name; count: its
    // length; limit: the longest the field holds.
    long_name,
    // warning: bytes after the tree that are not padding. at: where they begin; count: how many.
    trailing_bytes,
    // warning: a root chunk whose size field disagrees with the whole tree inside it, which the
    // game reads by the chunks' own sizes. name: the root chunk; count: the size it claims;
    // limit: what its chunks fill.
    root_size,
};

struct Verdict {
    Problem problem;
    bool error;
    std::string message;  // for authors, in English
    // The message's variable parts, for a text of the problem's own; which ones a problem fills is
    // said at its value above, the others stay empty.
    std::uint64_t at = 0;     // a byte offset in the file
    std::uint64_t count = 0;  // a number of bytes, characters or geometries
    std::uint64_t limit = 0;  // what `count` is held against
    std::string name;         // a texture's name, a chunk's or the chunks around a place
    std::string platform;     // a texture platform's name
    std::uint32_t stamp = 0;  // a library stamp, its RenderWare version and the game whose files carry it
    std::string version;
    std::string game;
    FileKind kind = FileKind::unknown;
};

// The verdicts on a file whose name promises `expected`; `san_andreas` says which game's stamp is
// the right one (San Andreas', else the older games').
std::vector<Verdict> judge(const Report& report, FileKind expected, bool san_andreas);

// A problem's name in the tool's JSON: "cut_short", "geometry_for_later_version", ...
const char* problem_name(Problem problem);

// Whether a model is a vehicle's: it has the frame every vehicle hangs its parts on.
bool vehicle_model(const Report& report);

// The longest texture name a texture dictionary's name field holds.
inline constexpr std::size_t kTextureNameMax = 31;

}  // namespace mv::models
