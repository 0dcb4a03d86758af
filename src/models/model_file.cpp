#include "models/model_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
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

// The RenderWare version a library stamp names (0x36003 for 3.6.0.3). From 3.1.0.1 on the stamp
// packs it, ((v - 0x30000) & 0x3FF00) << 14 | (v & 0x3F) << 16 | build; earlier ones are the
// version shifted right by 8 (0x310 for 3.1.0.0).
std::uint32_t unpack_version(std::uint32_t stamp) {
    if (stamp & 0xFFFF0000u) return (((stamp >> 14) & 0x3FF00u) + 0x30000u) | ((stamp >> 16) & 0x3Fu);
    return stamp << 8;
}

bool plausible_stamp(std::uint32_t stamp) {
    if (!(stamp & 0xFFFF0000u)) return stamp >= 0x300 && stamp <= 0x310;
    return unpack_version(stamp) <= 0x3FFFF;
}

// The first version whose geometry struct has no lighting floats after its counts.
constexpr std::uint32_t kGeometryWithoutLighting = 0x34000;

// A chunk id a file can begin with: the library's own (below 0x10000) or a plugin's of the game's
// maker. Text, pictures and archives begin otherwise.
bool chunk_id(std::uint32_t type) { return type < 0x10000 || (type & 0xFFFFFF00u) == 0x0253F200u; }

// Whether the bytes are text: printable ASCII, tabs and line breaks, after a UTF-8 byte order
// mark. No chunk header and no collision model's header is: their sizes and stamps are not text.
bool is_text(const std::uint8_t* p, std::size_t n) {
    const std::size_t from = n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF ? 3 : 0;
    bool printable = false;
    for (std::size_t i = from; i < n; ++i) {
        if (p[i] == '\r' || p[i] == '\n' || p[i] == '\t') continue;
        if (p[i] < 0x20 || p[i] > 0x7E) return false;
        printable = true;
    }
    return printable;
}

// The text's first line, as far as it is plain text.
std::string first_line(const std::uint8_t* p, std::size_t n) {
    std::string s;
    for (std::size_t i = n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF ? 3 : 0; i < n; ++i) {
        if (p[i] < 0x20 || p[i] > 0x7E) {
            if (s.empty() && (p[i] == '\r' || p[i] == '\n' || p[i] == '\t')) continue;
            break;
        }
        s += static_cast<char>(p[i]);
    }
    return s;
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

    // `by_children`: read the root's chunks by their own sizes, as the game does, up to its
    // closing extension, whatever the root's size says.
    Report run(bool by_children) {
        by_children_ = by_children;
        std::uint8_t head[kTextRead] = {};
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kTextRead, size()));
        if (n && !read(0, head, n)) return std::move(r_);
        // Text where a chunk's type and size (or a collision model's tag and size) would be.
        if (is_text(head, std::min<std::size_t>(n, 8))) {
            not_renderware("it holds text (\"" + first_line(head, n) + "\"), not a RenderWare chunk tree");
        } else if (n >= 8 && is_col_tag(head)) {
            collision_file();
        } else if (n < kHeader) {
            not_renderware("the file is shorter than one chunk header");
        } else if (!plausible_stamp(load_u32(head + 8)) || !chunk_id(load_u32(head))) {
            not_renderware("its first bytes are no chunk header of a RenderWare file");
        } else {
            top_level();
        }
        return std::move(r_);
    }

    // Whether the read stopped at a limit of the tree's depth or size, which a read by the
    // children's sizes would meet as well.
    bool limit_hit() const { return limit_hit_; }
    // Whether a root's body goes on after its extension (zeros of an archive's sector the root's
    // size takes in, other bytes).
    bool past_extension() const { return past_extension_; }

private:
    // The first bytes looked at to tell text from a chunk tree; the start of a text is quoted.
    static constexpr std::size_t kTextRead = 40;

    std::uint64_t size() const { return src_.size; }

    void not_renderware(std::string why) {
        r_.state = State::not_renderware;
        r_.problem = std::move(why);
    }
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
            limit_hit_ = true;
            stop(State::damaged, pos, "more than " + std::to_string(limits_.chunks) + " chunks");
            return false;
        }
        if (depth > limits_.depth) {
            limit_hit_ = true;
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
            std::uint64_t end = pos + kHeader + body;
            stack_.push_back(type);
            if (by_children_ && root_read && (type == kClump || type == kTextureDictionary)) {
                end = children(pos + kHeader, UINT64_MAX, type, 1, true);
                if (!stopped()) {
                    r_.root_claimed = body;
                    r_.root_filled = end - pos - kHeader;
                    r_.root_size_wrong = r_.root_filled != body;
                }
            } else {
                visit(type, pos + kHeader, end, stamp, 0, 0, 0);
                if (!stopped() && end > size()) cut_short();
            }
            stack_.pop_back();
            pos = end;
        }
    }

    // The chunks that fill the body [begin, end) of a chunk of type `parent`; `to_extension`: the
    // chunks up to the first extension among them, which closes the body (a root's read as the
    // game reads it), a cut when there is none. Where the last one read ends.
    std::uint64_t children(std::uint64_t begin, std::uint64_t end, std::uint32_t parent, int depth,
                           bool to_extension = false) {
        std::uint64_t pos = begin;
        bool closed = false;  // an extension was read
        for (std::uint32_t index = 0; !stopped() && pos < end; ++index) {
            if (closed && depth == 1) past_extension_ = true;
            std::uint32_t type = 0, body = 0, stamp = 0;
            if (!header(pos, end, type, body, stamp)) break;
            const std::uint64_t child_end = pos + kHeader + body;
            if (child_end > end) {
                stop(State::damaged, pos,
                     chunk_name(type) + " at byte " + std::to_string(pos) + " claims " + std::to_string(body) +
                         " bytes, but " + path() + " leaves it " + std::to_string(end - pos - kHeader));
                break;
            }
            if (!enter(type, body, stamp, pos, depth)) break;
            stack_.push_back(type);
            visit(type, pos + kHeader, child_end, stamp, parent, index, depth);
            if (!stopped() && child_end > size()) cut_short();
            stack_.pop_back();
            pos = child_end;
            closed = closed || type == kExtension;
            if (to_extension && closed) break;
        }
        return pos;
    }

    void visit(std::uint32_t type, std::uint64_t body, std::uint64_t end, std::uint32_t stamp, std::uint32_t parent,
               std::uint32_t index, int depth) {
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
            if (parent == kGeometry && end <= size()) geometry_struct(body, end - body, stamp);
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

    // The bytes a geometry struct of `len` bytes at `body` takes laid out with or without the
    // lighting floats; nothing where that layout does not fit in it.
    //   format u32 (flags u16, texture coordinate sets u8, native u8), triangles u32, vertices u32,
    //   morph targets u32, [ambient, specular, diffuse f32 before 3.4], unless native: [prelit
    //   colours 4 * vertices], coordinates 8 * vertices per set, triangles 8 each; then per morph
    //   target: a bounding sphere (16), has positions u32, has normals u32, and 12 * vertices for
    //   each it has.
    std::optional<std::uint64_t> geometry_size(std::uint64_t body, std::uint64_t len, bool lighting) {
        std::uint8_t b[24];
        if (len < 16 || !read(body, b, 16)) return std::nullopt;
        const std::uint32_t format = load_u32(b);
        const std::uint64_t triangles = load_u32(b + 4), vertices = load_u32(b + 8), morphs = load_u32(b + 12);
        std::uint64_t sets = (format >> 16) & 0xFF;
        if (!sets) sets = format & 0x80 ? 2 : format & 0x04 ? 1 : 0;  // two sets, one set
        std::uint64_t at = 16 + (lighting ? 12 : 0);
        if (!(format & 0x01000000)) {             // not native
            if (format & 0x08) at += 4 * vertices;  // prelit
            at += 8 * vertices * sets + 8 * triangles;
        }
        // Each morph target takes 24 bytes at least, so the loop ends within the struct.
        for (std::uint64_t m = 0; m < morphs; ++m) {
            if (at > len || len - at < 24 || !read(body + at, b, 24)) return std::nullopt;
            at += 24 + (load_u32(b + 16) ? 12 * vertices : 0) + (load_u32(b + 20) ? 12 * vertices : 0);
        }
        if (at != len) return std::nullopt;
        return at;
    }

    // A geometry struct whose bytes fit only the other layout than its stamp calls for.
    void geometry_struct(std::uint64_t body, std::uint64_t len, std::uint32_t stamp) {
        if (!plausible_stamp(stamp)) return;
        const bool lighting = geometry_lighting(stamp);
        if (geometry_size(body, len, lighting) || !geometry_size(body, len, !lighting) || stopped()) return;
        if (!r_.misfit_geometries++) {
            r_.misfit_at = body - 2 * kHeader;  // the geometry's header, before its struct's
            r_.misfit_stamp = stamp;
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
    bool by_children_ = false;
    bool limit_hit_ = false;
    bool past_extension_ = false;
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

Report read_model(const ByteSource& source, const Limits& limits) {
    Reader reader(source, limits);
    Report r = reader.run(false);
    // A clump or dictionary that is not whole by its own size, that goes on after its extension or
    // that leaves bytes after it is read again as the game reads it: by its chunks' sizes, up to
    // its extension. Whole so, only its size is wrong. Whole by its size, but with bytes after it,
    // and not whole so, its extension lies beyond its size: the game reads on into those bytes, and
    // what it finds there is the verdict.
    if ((r.root_type == kClump || r.root_type == kTextureDictionary) && r.kind() != FileKind::collision &&
        !reader.limit_hit() &&
        (r.state == State::cut_short || r.state == State::damaged || r.trailing_at || reader.past_extension())) {
        Report as_read = Reader(source, limits).run(true);
        if (as_read.ok() ? as_read.root_size_wrong : r.ok()) return as_read;
    }
    return r;
}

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

bool geometry_lighting(std::uint32_t stamp) { return unpack_version(stamp) < kGeometryWithoutLighting; }

bool pc_platform(std::uint32_t platform) { return platform == kPlatformD3D8 || platform == kPlatformD3D9; }

bool vehicle_model(const Report& report) {
    return std::any_of(report.frame_names.begin(), report.frame_names.end(),
                       [](const std::string& n) { return lower(n) == "chassis_dummy"; });
}

std::vector<Verdict> judge(const Report& r, FileKind expected, bool san_andreas) {
    std::vector<Verdict> out;
    auto error = [&](Problem p, std::string m) -> Verdict& { return out.emplace_back(Verdict{p, true, std::move(m)}); };
    auto warn = [&](Problem p, std::string m) -> Verdict& { return out.emplace_back(Verdict{p, false, std::move(m)}); };
    auto stamped = [](Verdict& v, std::uint32_t stamp) {
        v.stamp = stamp;
        v.version = library_version(stamp);
        v.game = stamp_game(stamp);
    };
    auto stamp_text = [](std::uint32_t stamp) {
        const std::string game = stamp_game(stamp);
        return hex(stamp) + " (RenderWare " + library_version(stamp) + (game.empty() ? "" : ", " + game + "'s") + ")";
    };
    const char* wanted = expected == FileKind::model                ? "a model (a clump)"
                         : expected == FileKind::texture_dictionary ? "a texture dictionary"
                         : expected == FileKind::collision          ? "a collision file"
                                                                    : "a model file";
    if (r.state == State::not_renderware) {
        error(Problem::not_renderware, "not " + std::string(wanted) + ": " + r.problem).count = r.file_size;
        return out;
    }
    if (r.kind() != expected) {
        std::string is = r.kind() == FileKind::collision ? "a collision file"
                         : r.root_type              ? "a RenderWare file whose first chunk is " + chunk_name(r.root_type)
                                                    : "no RenderWare file";
        Verdict& v = error(Problem::wrong_kind, "not " + std::string(wanted) + " but " + is);
        v.kind = r.kind();
        if (r.kind() != FileKind::collision && r.root_type) v.name = chunk_name(r.root_type);
        return out;
    }
    if (r.state == State::cut_short || r.state == State::damaged) {
        const bool cut = r.state == State::cut_short;
        Verdict& v = error(cut ? Problem::cut_short : Problem::damaged, (cut ? "cut short: " : "damaged: ") + r.problem);
        v.at = r.where;
        v.name = r.path;
    }
    if (r.misfit_geometries) {
        const bool later = geometry_lighting(r.misfit_stamp);
        Verdict& v = error(later ? Problem::geometry_for_later_version : Problem::geometry_for_earlier_version,
                           "the geometry at byte " + std::to_string(r.misfit_at) +
                               (r.misfit_geometries > 1 ? " (and " + std::to_string(r.misfit_geometries - 1) + " more)"
                                                        : std::string()) +
                               " is laid out for RenderWare " + (later ? "3.4 or later" : "before 3.4") +
                               ", but stamped " + stamp_text(r.misfit_stamp) +
                               ": the game would misread it (restamped without being converted)");
        v.at = r.misfit_at;
        v.count = r.misfit_geometries;
        stamped(v, r.misfit_stamp);
    }
    if (expected == FileKind::texture_dictionary) {
        for (const TextureInfo& t : r.textures)
            if (!pc_platform(t.platform)) {
                Verdict& v = error(Problem::console_textures,
                                   "textures for " + platform_name(t.platform) + " (\"" + t.name +
                                       "\" and maybe others), which the PC game cannot load");
                v.name = t.name;
                v.platform = platform_name(t.platform);
                break;
            }
        for (const TextureInfo& t : r.textures)
            if (t.name_unterminated) {
                Verdict& v =
                    warn(Problem::long_name, "the texture name \"" + t.name + "\" fills its 32-byte field without an end");
                v.name = t.name;
                v.count = t.name.size();
                v.limit = kTextureNameMax;
            }
    }
    if (expected != FileKind::collision) {
        const std::uint32_t right = san_andreas ? kSanAndreasStamp : 0;
        const bool other = san_andreas ? r.stamp != right : unpack_version(r.stamp) >= 0x35000;
        if (other)
            stamped(warn(Problem::other_game_stamp,
                         "library stamp " + stamp_text(r.stamp) + ", not " +
                             (san_andreas ? "San Andreas' " + hex(kSanAndreasStamp) : std::string("an older game's")) +
                             ": the game may fail to load it or show it wrong"),
                    r.stamp);
    }
    if (r.ok() && r.root_size_wrong) {
        Verdict& v = warn(Problem::root_size, "the " + chunk_name(r.root_type) + " claims " +
                                                  std::to_string(r.root_claimed) + " bytes, but the chunks inside it fill " +
                                                  std::to_string(r.root_filled) +
                                                  ": the game reads them by their own sizes, other tools may refuse the file");
        v.name = chunk_name(r.root_type);
        v.count = r.root_claimed;
        v.limit = r.root_filled;
    }
    if (r.ok() && r.trailing_at) {
        Verdict& v = warn(Problem::trailing_bytes, std::to_string(r.file_size - r.trailing_at) + " bytes from byte " +
                                                       std::to_string(r.trailing_at) +
                                                       " on are neither part of the file nor padding: the game does not read them");
        v.at = r.trailing_at;
        v.count = r.file_size - r.trailing_at;
    }
    if (expected == FileKind::model && r.ok()) {
        if (vehicle_model(r) && !r.collision)
            warn(Problem::vehicle_without_collision,
                 "a vehicle model without collision inside: the vehicle falls through the ground or crashes the game");
        if (r.longest_texture_name > kTextureNameMax) {
            Verdict& v = warn(Problem::long_name, "a texture name of " + std::to_string(r.longest_texture_name) +
                                                      " characters: a texture dictionary holds names of at most " +
                                                      std::to_string(kTextureNameMax) + ", so the texture is never found");
            v.count = r.longest_texture_name;
            v.limit = kTextureNameMax;
        }
    }
    return out;
}

const char* problem_name(Problem p) {
    switch (p) {
        case Problem::cut_short: return "cut_short";
        case Problem::damaged: return "damaged";
        case Problem::not_renderware: return "not_renderware";
        case Problem::wrong_kind: return "wrong_kind";
        case Problem::console_textures: return "console_textures";
        case Problem::geometry_for_later_version: return "geometry_for_later_version";
        case Problem::geometry_for_earlier_version: return "geometry_for_earlier_version";
        case Problem::other_game_stamp: return "other_game_stamp";
        case Problem::vehicle_without_collision: return "vehicle_without_collision";
        case Problem::long_name: return "long_name";
        case Problem::trailing_bytes: return "trailing_bytes";
        case Problem::root_size: return "root_size";
    }
    return "?";
}

}  // namespace mv::models
