#include "models/model_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>

#include "base/bytes.h"

namespace mv::models {
namespace {

constexpr std::size_t kHeader = 12;
// Reads go through one window of the file: most chunk headers of a model lie close together.
constexpr std::size_t kWindow = 64 * 1024;
// Names are read up to this many bytes; a longer one counts as at least this long.
constexpr std::size_t kNameRead = 256;
// The smallest body of a PC Texture Native's struct that holds its name, size and format.
constexpr std::size_t kNativeStruct = 88;
// A collision model's header after its tag and size: name[22], model id u16.
constexpr std::uint32_t kColHeader = 24;
constexpr std::uint32_t kPlatformPS2 = 0x00325350;  // "PS2\0"

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string hex(std::uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", v);
    return b;
}

// The RenderWare version a library stamp packs (0x36003 for 3.6.0.3), or 0.
std::uint32_t unpack_version(std::uint32_t stamp) {
    if (stamp & 0xFFFF0000u) return (((stamp >> 14) & 0x3FF00u) + 0x30000u) | ((stamp >> 16) & 0x3Fu);
    return stamp << 8;
}

bool plausible_stamp(std::uint32_t stamp) {
    std::uint32_t v = unpack_version(stamp);
    return v >= 0x30000 && v <= 0x3FFFF;
}

bool is_col_tag(const std::uint8_t* p) {
    return std::memcmp(p, "COLL", 4) == 0 || std::memcmp(p, "COL2", 4) == 0 || std::memcmp(p, "COL3", 4) == 0 ||
           std::memcmp(p, "COL4", 4) == 0;
}

bool container(std::uint32_t type) {
    switch (type) {
        case kExtension: case kTexture: case kMaterial: case kMaterialList: case kFrameList: case kGeometry:
        case kClump: case kAtomic: case kTextureNative: case kTextureDictionary: case kGeometryList:
            return true;
        default:
            return false;
    }
}

std::string text_of(const std::uint8_t* p, std::size_t n) {
    std::size_t len = 0;
    while (len < n && p[len]) ++len;
    return std::string(reinterpret_cast<const char*>(p), len);
}

std::string raster_format(std::uint32_t raster) {
    std::string s;
    if (raster & 0x2000) s = "PAL8 ";
    else if (raster & 0x4000) s = "PAL4 ";
    switch (raster & 0xF00) {
        case 0x100: return s + "1555";
        case 0x200: return s + "565";
        case 0x300: return s + "4444";
        case 0x400: return s + "LUM8";
        case 0x500: return s + "8888";
        case 0x600: return s + "888";
        case 0xA00: return s + "555";
        default: return s + "raster " + hex(raster);
    }
}

std::string d3d9_format(std::uint32_t d3d, std::uint32_t raster) {
    if (d3d > 0xFFFF) {
        char four[5] = {static_cast<char>(d3d), static_cast<char>(d3d >> 8), static_cast<char>(d3d >> 16),
                        static_cast<char>(d3d >> 24), 0};
        bool printable = std::all_of(four, four + 4, [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
        if (printable) return four;
    }
    switch (d3d) {
        case 21: return "A8R8G8B8";
        case 22: return "X8R8G8B8";
        case 23: return "R5G6B5";
        case 24: return "X1R5G5B5";
        case 25: return "A1R5G5B5";
        case 26: return "A4R4G4B4";
        case 28: return "A8";
        case 41: return "P8";
        case 50: return "L8";
        default: return raster_format(raster);
    }
}

class Reader {
public:
    Reader(const ByteSource& source, const Limits& limits) : src_(source), limits_(limits), window_(kWindow) {
        r_.file_size = source.size;
    }

    Report run() {
        std::uint8_t head[kHeader] = {};
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kHeader, size()));
        if (n >= 8 && !read(0, head, 8)) return std::move(r_);
        if (n >= 8 && is_col_tag(head)) {
            collision_file();
        } else if (n < kHeader || !read(0, head, kHeader) || !plausible_stamp(load_u32(head + 8))) {
            if (r_.state == State::complete) {
                r_.state = State::not_renderware;
                r_.problem = n < kHeader ? "the file is shorter than one chunk header"
                                         : "its first bytes are no chunk header of a RenderWare file";
            }
        } else {
            top_level();
        }
        return std::move(r_);
    }

private:
    std::uint64_t size() const { return src_.size; }
    bool stopped() const { return r_.state != State::complete; }

    // Exactly n (at most kWindow) bytes at `at`, inside the file.
    bool read(std::uint64_t at, std::uint8_t* out, std::size_t n) {
        if (at > size() || n > size() - at) return false;
        if (at < window_at_ || at + n > window_at_ + window_len_) {
            const std::size_t len = static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, size() - at));
            if (Status s = src_.read(at, window_.data(), len, "the file"); !s) {
                stop(State::damaged, at, "cannot be read: " + s.message());
                window_len_ = 0;
                return false;
            }
            window_at_ = at;
            window_len_ = len;
        }
        std::memcpy(out, window_.data() + (at - window_at_), n);
        return true;
    }

    // Whether every byte from `at` to the end is zero (the padding of an archive's sector).
    bool zeros_from(std::uint64_t at) {
        std::uint8_t b[4096];
        while (at < size()) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof b, size() - at));
            if (!read(at, b, n)) return false;
            if (std::any_of(b, b + n, [](std::uint8_t c) { return c != 0; })) return false;
            at += n;
        }
        return true;
    }

    std::string path() const {
        std::string p;
        for (std::uint32_t t : stack_) {
            if (!p.empty()) p += '/';
            p += chunk_name(t);
        }
        return p;
    }

    void stop(State state, std::uint64_t where, std::string problem) {
        if (stopped()) return;
        r_.state = state;
        r_.where = where;
        r_.problem = std::move(problem);
        r_.path = path();
    }

    void cut_short() {
        stop(State::cut_short, size(),
             "the file ends at byte " + std::to_string(size()) + (stack_.empty() ? "" : " inside " + path()));
    }

    bool keep_name(std::vector<std::string>& list, std::string name) {
        if (list.size() >= limits_.names) {
            r_.names_cut = true;
            return false;
        }
        list.push_back(std::move(name));
        return true;
    }

    // One chunk header at `pos`, whose parent's body ends at `end`; false when none could be read
    // (the reason recorded).
    bool header(std::uint64_t pos, std::uint64_t end, std::uint32_t& type, std::uint32_t& body_size,
                std::uint32_t& stamp) {
        // Too few bytes for a header: damage when the parent says so, a cut when the file does.
        if ((end - pos < kHeader && end <= size()) || (pos < size() && size() - pos >= kHeader && end - pos < kHeader)) {
            stop(State::damaged, pos,
                 std::to_string(end - pos) + " bytes at the end of " + path() + " hold no chunk");
            return false;
        }
        if (pos >= size() || size() - pos < kHeader) {
            cut_short();
            return false;
        }
        std::uint8_t h[kHeader];
        if (!read(pos, h, kHeader)) return false;
        type = load_u32(h);
        body_size = load_u32(h + 4);
        stamp = load_u32(h + 8);
        return true;
    }

    // Counts the chunk, keeps it for the tree and checks the limits.
    bool enter(std::uint32_t type, std::uint32_t body_size, std::uint32_t stamp, std::uint64_t pos, int depth) {
        if (++r_.chunks > limits_.chunks) {
            stop(State::damaged, pos, "more than " + std::to_string(limits_.chunks) + " chunks");
            return false;
        }
        if (depth > limits_.depth) {
            stop(State::damaged, pos, "chunks nested deeper than " + std::to_string(limits_.depth) + " levels");
            return false;
        }
        if (stamp != r_.stamp) r_.mixed_stamps = true;
        if (r_.tree.size() < limits_.tree_nodes) r_.tree.push_back({type, body_size, stamp, pos, depth});
        return true;
    }

    // The file's chunks up to its root (animation dictionaries may come before a model's clump).
    // The game reads nothing after the root: what follows is an archive sector's padding, or bytes
    // that only cost room.
    void top_level() {
        std::uint64_t pos = 0;
        bool first = true, root_read = false;
        while (!stopped() && pos < size()) {
            if (!first) {
                if (zeros_from(pos) || stopped()) return;
                if (root_read) {
                    r_.trailing_at = pos;
                    return;
                }
                // After animation dictionaries, the root must follow.
            }
            std::uint32_t type = 0, body = 0, stamp = 0;
            if (!header(pos, UINT64_MAX, type, body, stamp)) return;
            if (first || type != kAnimDictionary) {
                r_.root_type = type;
                r_.stamp = stamp;
            }
            first = false;
            root_read = type != kAnimDictionary;
            if (!enter(type, body, stamp, pos, 0)) return;
            const std::uint64_t end = pos + kHeader + body;
            stack_.push_back(type);
            visit(type, pos + kHeader, end, 0, 0, 0);
            if (!stopped() && end > size()) cut_short();
            stack_.pop_back();
            pos = end;
        }
    }

    // The chunks that fill the body [begin, end) of a chunk of type `parent`.
    void children(std::uint64_t begin, std::uint64_t end, std::uint32_t parent, int depth) {
        std::uint64_t pos = begin;
        for (std::uint32_t index = 0; !stopped() && pos < end; ++index) {
            std::uint32_t type = 0, body = 0, stamp = 0;
            if (!header(pos, end, type, body, stamp)) return;
            const std::uint64_t child_end = pos + kHeader + body;
            if (child_end > end) {
                stop(State::damaged, pos,
                     chunk_name(type) + " at byte " + std::to_string(pos) + " claims " + std::to_string(body) +
                         " bytes, but " + path() + " leaves it " + std::to_string(end - pos - kHeader));
                return;
            }
            if (!enter(type, body, stamp, pos, depth)) return;
            stack_.push_back(type);
            visit(type, pos + kHeader, child_end, parent, index, depth);
            if (!stopped() && child_end > size()) cut_short();
            stack_.pop_back();
            pos = child_end;
        }
    }

    void visit(std::uint32_t type, std::uint64_t body, std::uint64_t end, std::uint32_t parent, std::uint32_t index,
               int depth) {
        if (container(type)) {
            if (type == kGeometry) ++r_.geometries;
            if (type == kAtomic) ++r_.atomics;
            if (type == kTextureNative) native_ = TextureInfo{};
            children(body, end, type, depth + 1);
            if (type == kTextureNative && !stopped() && r_.textures.size() < limits_.names) r_.textures.push_back(native_);
            return;
        }
        const std::uint64_t have = std::min(end, size()) - std::min(body, size());
        if (type == kStruct && index == 0) {
            std::uint8_t b[kNativeStruct];
            if (parent == kFrameList && have >= 4 && read(body, b, 4)) r_.frames = load_u32(b);
            if (parent == kTextureDictionary && have >= 2 && read(body, b, 2)) r_.texture_count = load_u16(b);
            if (parent == kTextureNative && have >= 4 && read(body, b, 4)) {
                native_.platform = load_u32(b);
                if (pc_platform(native_.platform) || native_.platform == 5) {
                    if (have >= kNativeStruct && read(body, b, kNativeStruct)) texture_native(b);
                }
            }
        } else if (type == kString && (parent == kTexture || parent == kTextureNative) && (index == 1 || index == 2)) {
            std::uint8_t b[kNameRead];
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(have, kNameRead));
            if (!read(body, b, n)) return;
            std::string name = text_of(b, n);
            if (parent == kTextureNative) {
                (index == 1 ? native_.name : native_.mask) = name;
            } else if (index == 1) {
                std::size_t length = name.size() == kNameRead ? std::max<std::uint64_t>(have, kNameRead) : name.size();
                r_.longest_texture_name = std::max(r_.longest_texture_name, length);
                if (!name.empty() && seen_.insert(lower(name)).second) keep_name(r_.texture_names, name);
            }
        } else if (type == kFrameNamePlugin) {
            std::uint8_t b[kNameRead];
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(have, kNameRead));
            if (read(body, b, n)) keep_name(r_.frame_names, text_of(b, n));
        } else if (type == kCollisionPlugin) {
            r_.collision = true;
            std::uint8_t b[4];
            if (have >= 4 && read(body, b, 4)) r_.collision_version = text_of(b, 4);
        }
    }

    void texture_native(const std::uint8_t* b) {
        native_.name = text_of(b + 8, 32);
        native_.name_unterminated = native_.name.size() == 32;
        native_.mask = text_of(b + 40, 32);
        const std::uint32_t raster = load_u32(b + 72);
        const std::uint32_t d3d = load_u32(b + 76);
        native_.width = load_u16(b + 80);
        native_.height = load_u16(b + 82);
        if (native_.platform == kPlatformD3D9) native_.format = d3d9_format(d3d, raster);
        else if (native_.platform == kPlatformD3D8 && b[87]) native_.format = "DXT" + std::to_string(b[87]);
        else native_.format = raster_format(raster);
    }

    void collision_file() {
        std::uint64_t pos = 0;
        while (!stopped() && pos < size()) {
            std::uint8_t h[8 + kColHeader] = {};
            if (size() - pos < 8) {
                // The start of another model's tag is a cut; anything else, bytes the game passes over.
                const std::size_t n = static_cast<std::size_t>(size() - pos);
                if (!read(pos, h, n) || zeros_from(pos)) return;
                if (std::memcmp(h, "COL", std::min<std::size_t>(n, 3)) == 0) cut_short();
                else r_.trailing_at = pos;
                return;
            }
            if (!read(pos, h, 8)) return;
            if (!is_col_tag(h)) {
                // The game stops at the first block that is no collision model.
                if (!zeros_from(pos) && !stopped()) r_.trailing_at = pos;
                return;
            }
            const std::uint32_t body = load_u32(h + 4);
            if (++r_.chunks > limits_.chunks) {
                stop(State::damaged, pos, "more than " + std::to_string(limits_.chunks) + " collision models");
                return;
            }
            ColModel m{text_of(h, 4), "", 0, pos, body};
            if (size() - pos >= sizeof h && read(pos, h, sizeof h)) {
                m.name = text_of(h + 8, 22);
                m.id = load_u16(h + 30);
            }
            if (r_.col_models.size() < limits_.names) r_.col_models.push_back(m);
            else r_.names_cut = true;
            if (r_.tree.size() < limits_.tree_nodes) r_.tree.push_back({load_u32(h), body, 0, pos, 0});
            if (body < kColHeader) {
                stop(State::damaged, pos, "the collision model at byte " + std::to_string(pos) + " claims " +
                                              std::to_string(body) + " bytes, less than its own header");
                return;
            }
            const std::uint64_t end = pos + 8 + body;
            if (end > size()) {
                stop(State::cut_short, size(),
                     "the file ends at byte " + std::to_string(size()) + " inside the collision model \"" + m.name +
                         "\" at byte " + std::to_string(pos));
                return;
            }
            pos = end;
        }
    }

    const ByteSource& src_;
    Limits limits_;
    std::vector<std::uint8_t> window_;
    std::uint64_t window_at_ = 0;
    std::size_t window_len_ = 0;
    Report r_;
    std::vector<std::uint32_t> stack_;
    std::set<std::string> seen_;
    TextureInfo native_;
};

}  // namespace

FileKind kind_of_name(const std::string& name) {
    std::string n = lower(name);
    if (n.ends_with(".dff")) return FileKind::model;
    if (n.ends_with(".txd")) return FileKind::texture_dictionary;
    if (n.ends_with(".col")) return FileKind::collision;
    return FileKind::unknown;
}

FileKind Report::kind() const {
    if (!col_models.empty()) return FileKind::collision;
    if (root_type == kClump) return FileKind::model;
    if (root_type == kTextureDictionary) return FileKind::texture_dictionary;
    return FileKind::unknown;
}

Report read_model(const ByteSource& source, const Limits& limits) { return Reader(source, limits).run(); }

std::string chunk_name(std::uint32_t type) {
    switch (type) {
        case kStruct: return "Struct";
        case kString: return "String";
        case kExtension: return "Extension";
        case kTexture: return "Texture";
        case kMaterial: return "Material";
        case kMaterialList: return "Material List";
        case kFrameList: return "Frame List";
        case kGeometry: return "Geometry";
        case kClump: return "Clump";
        case kAtomic: return "Atomic";
        case kTextureNative: return "Texture Native";
        case kTextureDictionary: return "Texture Dictionary";
        case kGeometryList: return "Geometry List";
        case kAnimDictionary: return "Animation Dictionary";
        case kCollisionPlugin: return "Collision";
        case kFrameNamePlugin: return "Frame Name";
        case 0x0120: return "Material Effects";
        case 0x050E: return "Bin Mesh";
        case 0x0116: return "Skin";
        case 0x011E: return "HAnim";
        case 0x001F: return "Right To Render";
        case 0x0253F2F3: return "Pipeline Set";
        case 0x0253F2F6: return "Specular Material";
        case 0x0253F2F8: return "2d Effect";
        case 0x0253F2F9: return "Extra Vert Colour";
        case 0x0253F2FC: return "Reflection Material";
        case 0x0253F2FD: return "Breakable";
        default: {
            if (type == 0x4C4C4F43 || type == 0x324C4F43 || type == 0x334C4F43 || type == 0x344C4F43) {
                char t[5] = {static_cast<char>(type), static_cast<char>(type >> 8), static_cast<char>(type >> 16),
                             static_cast<char>(type >> 24), 0};
                return t;
            }
            return hex(type);
        }
    }
}

std::string library_version(std::uint32_t stamp) {
    if (!plausible_stamp(stamp)) return "?";
    std::uint32_t v = unpack_version(stamp);
    return std::to_string(v >> 16) + "." + std::to_string((v >> 12) & 0xF) + "." + std::to_string((v >> 8) & 0xF) +
           "." + std::to_string(v & 0xFF);
}

std::string stamp_game(std::uint32_t stamp) {
    switch (stamp) {
        case kSanAndreasStamp: return "San Andreas";
        case 0x1003FFFF: return "Vice City";
        case 0x0C02FFFF: return "GTA III and Vice City";
        case 0x0800FFFF: case 0x00000310: return "GTA III";
        default: return {};
    }
}

std::string platform_name(std::uint32_t platform) {
    switch (platform) {
        case kPlatformD3D8: return "Direct3D 8";
        case kPlatformD3D9: return "Direct3D 9";
        case 5: return "Xbox";
        case 6: return "GameCube";
        case kPlatformPS2: return "PlayStation 2";
        default: return "platform " + hex(platform);
    }
}

bool pc_platform(std::uint32_t platform) { return platform == kPlatformD3D8 || platform == kPlatformD3D9; }

bool vehicle_model(const Report& report) {
    return std::any_of(report.frame_names.begin(), report.frame_names.end(),
                       [](const std::string& n) { return lower(n) == "chassis_dummy"; });
}

std::vector<Verdict> judge(const Report& r, FileKind expected, bool san_andreas) {
    std::vector<Verdict> out;
    auto error = [&](Problem p, std::string m) { out.push_back({p, true, std::move(m)}); };
    auto warn = [&](Problem p, std::string m) { out.push_back({p, false, std::move(m)}); };
    const char* wanted = expected == FileKind::model                ? "a model (a clump)"
                         : expected == FileKind::texture_dictionary ? "a texture dictionary"
                         : expected == FileKind::collision          ? "a collision file"
                                                                    : "a model file";
    if (r.state == State::not_renderware) {
        error(Problem::not_renderware, "not " + std::string(wanted) + ": " + r.problem);
        return out;
    }
    if (r.kind() != expected) {
        std::string is = r.kind() == FileKind::collision ? "a collision file"
                         : r.root_type              ? "a RenderWare file whose first chunk is " + chunk_name(r.root_type)
                                                    : "no RenderWare file";
        error(Problem::wrong_kind, "not " + std::string(wanted) + " but " + is);
        return out;
    }
    if (r.state == State::cut_short) error(Problem::cut_short, "cut short: " + r.problem);
    if (r.state == State::damaged) error(Problem::damaged, "damaged: " + r.problem);
    if (expected == FileKind::texture_dictionary) {
        for (const TextureInfo& t : r.textures)
            if (!pc_platform(t.platform)) {
                error(Problem::console_textures, "textures for " + platform_name(t.platform) +
                                                     " (\"" + t.name + "\" and maybe others), which the PC game cannot load");
                break;
            }
        for (const TextureInfo& t : r.textures)
            if (t.name_unterminated)
                warn(Problem::long_name, "the texture name \"" + t.name + "\" fills its 32-byte field without an end");
    }
    if (expected != FileKind::collision) {
        const std::uint32_t right = san_andreas ? kSanAndreasStamp : 0;
        const bool other = san_andreas ? r.stamp != right : unpack_version(r.stamp) >= 0x35000;
        if (other) {
            std::string game = stamp_game(r.stamp);
            warn(Problem::other_game_stamp,
                 "library stamp " + hex(r.stamp) + " (RenderWare " + library_version(r.stamp) +
                     (game.empty() ? "" : ", " + game + "'s") + "), not " +
                     (san_andreas ? "San Andreas' " + hex(kSanAndreasStamp) : std::string("an older game's")) +
                     ": the game may fail to load it or show it wrong");
        }
    }
    if (r.ok() && r.trailing_at)
        warn(Problem::trailing_bytes, std::to_string(r.file_size - r.trailing_at) + " bytes from byte " +
                                          std::to_string(r.trailing_at) +
                                          " on are neither part of the file nor padding: the game does not read them");
    if (expected == FileKind::model && r.ok()) {
        if (vehicle_model(r) && !r.collision)
            warn(Problem::vehicle_without_collision,
                 "a vehicle model without collision inside: the vehicle falls through the ground or crashes the game");
        if (r.longest_texture_name > kTextureNameMax)
            warn(Problem::long_name, "a texture name of " + std::to_string(r.longest_texture_name) +
                                         " characters: a texture dictionary holds names of at most " +
                                         std::to_string(kTextureNameMax) + ", so the texture is never found");
    }
    return out;
}

}  // namespace mv::models
