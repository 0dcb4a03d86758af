// marvenko img: lists, reads, puts and deletes entries of an IMG archive through the installer's own
// editor, so an archive can be inspected or prepared by hand exactly as an installation would.
#include <cstdio>
#include <cstdlib>

#include "archive/img.h"
#include "base/codepage.h"
#include "marvenko/commands.h"
#include "package/stub.h"

namespace mv::tool {
namespace {

const char* kUsage =
    "usage: marvenko img list ARCHIVE | get ARCHIVE NAME OUT | put ARCHIVE NAME IN [--in-place] | "
    "delete ARCHIVE NAME  [--game 1|2|3]";

// Entry names are stored in the game's single-byte code page; the command line speaks UTF-8.
bool entry_name(const std::string& arg, std::string& name) {
    // Converting first makes the limit count stored bytes: 24 Cyrillic letters take 48 bytes in
    // UTF-8 but 24 in the archive, and so they fit.
    name = utf8_to_cp1251(arg);
    return !name.empty() && name.size() <= kImgNameSize && name.find('\0') == std::string::npos;
}

int list(const std::string& archive, const ImgOptions& o) {
    auto entries = img_list(native_file_system(), archive, o);
    if (!entries) return fail(entries.message());
    // Offset and size are printed as the entry holds them, with no conversion to bytes.
    for (const auto& e : *entries)
        std::printf("%s\t%u\t%u\n", cp1251_to_utf8(e.name_text()).c_str(), e.offset, e.size);
    return 0;
}

int get(const std::string& archive, const std::string& name, const std::string& out, const ImgOptions& o) {
    FileSystem& fs = native_file_system();
    auto session = ImgSession::open(fs, archive, ImgSession::Access::read, o);
    if (!session) return fail(session.message());
    // Looking the name up first gives a missing entry its own message, before anything is done
    // about OUT.
    if (!(*session)->find(name))
        return fail("the archive \"" + archive + "\" has no entry \"" + cp1251_to_utf8(name) + "\"");
    // A failure leaves OUT as it was.
    Status s = write_through_part(fs, out, [&](File& file) { return (*session)->copy(name, img_sink_to_file(file, 0)).status(); });
    return s ? 0 : fail(s.message());
}

// Unlike get and remove, this does not look the name up first, so a name that the archive lacks is
// not refused here. The whole input file, from 0 to its size, is the entry's data, and an input
// that cannot be opened or measured ends the command before the archive is touched.
int put(const std::string& archive, const std::string& name, const std::string& in, const ImgOptions& o) {
    FileSystem& fs = native_file_system();
    auto file = fs.open(in, OpenMode::read);
    if (!file) return fail(file.message());
    auto size = (*file)->size();
    if (!size) return fail(size.message());
    Status s = img_put_file(fs, archive, name, ByteSource::of(**file, 0, *size), o);
    if (!s) return fail(s.message());
    return 0;
}

int remove(const std::string& archive, const std::string& name, const ImgOptions& o) {
    auto session = ImgSession::open(native_file_system(), archive, ImgSession::Access::write, o);
    if (!session) return fail(session.message());
    if (!(*session)->find(name))
        return fail("the archive \"" + archive + "\" has no entry \"" + cp1251_to_utf8(name) +
                    "\"; nothing changed");
    Status s = (*session)->remove(name);
    // Closing can fail as well, and its status is kept so that such a failure is reported and not
    // taken for success. After a failed removal the explicit close is skipped and the removal's
    // own message is shown.
    if (s) s = (*session)->close();
    if (!s) return fail(s.message());
    return 0;
}

}  // namespace

int cmd_img(const Args& arguments) {
    Args args = arguments;
    ImgOptions o;
    o.game_index = kBuiltGameIndex;
    std::string game;
    if (take_option(args, "--game", game)) {
        // Comparing the whole word admits nothing but a single digit, so atoi below cannot meet
        // text it would turn into 0.
        if (game != "1" && game != "2" && game != "3") return fail("--game takes 1, 2 or 3");
        o.game_index = std::atoi(game.c_str());
    }
    if (take_flag(args, "--in-place")) o.replace = ImgReplace::in_place;
    if (args.size() < 2) return fail(kUsage);
    // These refer to elements of args, so the options have to be taken out before this point;
    // removing one later would shift the words or leave the references dangling.
    const std::string& verb = args[0];
    const std::string& archive = args[1];
    std::string name;
    // The third word is checked before the verb is looked at, so get, put and delete, which all
    // need at least three words, can count on a valid converted name.
    if (args.size() >= 3 && !entry_name(args[2], name))
        return fail("an entry name has 1 to 24 characters: \"" + args[2] + "\"");
    // Each verb is matched together with its exact number of words. A known verb with a word too
    // many or too few therefore ends at the usage text, just like an unknown one.
    if (verb == "list" && args.size() == 2) return list(archive, o);
    if (verb == "get" && args.size() == 4) return get(archive, name, args[3], o);
    if (verb == "put" && args.size() == 4) return put(archive, name, args[3], o);
    if (verb == "delete" && args.size() == 3) return remove(archive, name, o);
    return fail(kUsage);
}

}  // namespace mv::tool
