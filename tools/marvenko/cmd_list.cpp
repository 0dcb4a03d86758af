// marvenko list: the installations a game folder holds, in the order they were made, with every
// piece each one wrote and who the game's content there belongs to now.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "base/codepage.h"
#include "games/games.h"
#include "install/ledger.h"
#include "install/ledger_removal.h"
#include "marvenko/commands.h"
#include "datafiles/vehicle_lines.h"
#include "platform/files.h"

namespace mv::tool {
namespace {

using nlohmann::ordered_json;

// Words for where a removal gets the content that stood at the piece before.
std::string original_text(const PieceOriginal& o) {
    switch (o.kind) {
        case PieceOriginal::Kind::own:
            return "in its uninstaller (" + std::string(section_info(o.section).key) + " " + std::to_string(o.index) + ")";
        case PieceOriginal::Kind::absent:
            return "none (the piece is taken out)";
        case PieceOriginal::Kind::stored:
            return "originals\\" + o.value;
        case PieceOriginal::Kind::text:
            // The ledger's text is in code page 1251. It has to be UTF-8 here because the JSON
            // library throws on other bytes when it writes the document.
            return "the line \"" + cp1251_to_utf8(o.value) + "\"";
    }
    return {};
}

// Entries and lines come back bare and an edit comes back in quotes. The other kinds have no such
// text and give an empty string.
std::string what_text(const LedgerPiece& p) {
    switch (p.kind) {
        case PieceKind::entry:
            return cp1251_to_utf8(p.what);
        case PieceKind::line:
            return cp1251_to_utf8(p.what);
        case PieceKind::edit: {
            std::string quoted = cp1251_to_utf8(p.what);
            quoted.insert(0, 1, '"');
            quoted.push_back('"');
            return quoted;
        }
        default:
            return {};
    }
}

// Whose content the game holds at the piece now: an installation's number, 0 for something no
// installation explains, -1 for nothing there. Each archive and text file is read once for the list.
class Owners {
public:
    // One object serves the whole list, so what content_ has read for one piece is there for the
    // next.
    Owners(FileSystem& fs, const std::string& game, const Ledger& ledger)
        : content_(fs, game, kSanAndreas), owners_(ledger) {}
    int now(const LedgerPiece& piece) {
        auto content = content_.at(piece);
        // The outer test is for a failed read, the inner one below for content that is absent.
        // They must stay in this order, since *content needs a successful read. A failed read
        // gives 0, like content no installation explains.
        if (!content) return 0;
        if (!*content) return -1;
        return owners_.owner_of(piece, *content);
    }

private:
    GameContent content_;
    LedgerOwners owners_;
};

// Number 3 gives "3 (its uninstaller)"; a number the ledger doesn't list is printed alone.
std::string owner_text(const Ledger& ledger, int owner) {
    if (owner < 0) return "nothing there";
    if (owner == 0) return "changed since by something else";
    const LedgerInstallation* i = ledger.find(owner);
    return std::to_string(owner) + (i ? " (" + i->uninstaller + ")" : std::string());
}

}  // namespace

// Builds the JSON for each installation in both modes and prints the text lines from it on the
// way; the document itself is printed only at the end.
int cmd_list(const Args& in) {
    Args args = in;
    std::string game;
    take_option(args, "--game", game);
    const bool json = take_flag(args, "--json");
    if (!args.empty() || game.empty()) return fail("usage: marvenko list --game DIR [--json]");
    FileSystem& fs = native_file_system();
    auto read = load_ledger(fs, game);
    if (!read) return fail(read.message());
    // What could be recovered of a damaged ledger is shown, with what was mended; nothing is
    // written (the next run in the folder writes the mended ledger).
    const Ledger& ledger = read->ledger;
    // Goes to stderr even with --json, so stdout stays one valid document; the same text is in it
    // under "mended".
    if (!read->mended.empty()) std::fprintf(stderr, "marvenko: %s\n", read->mended.c_str());
    Owners owners(fs, game, ledger);
    ordered_json out;
    out["game"] = game;
    if (!read->mended.empty()) out["mended"] = read->mended;
    // Makes a folder without installations print [] and not null.
    out["installations"] = ordered_json::array();
    if (!json && ledger.installations.empty()) std::printf("no installation is listed in %s\n", game.c_str());
    for (const auto& i : ledger.installations) {
        ordered_json ji;
        ji["number"] = i.number;
        ji["state"] = i.installed ? "installed" : "removed";
        ji["uninstaller"] = i.uninstaller;
        ji["way"] = i.mod_loader ? "modloader" : "game";
        ji["pieces"] = ordered_json::array();
        if (!json)
            std::printf("%d\t%s\t%s%s\n", i.number, i.installed ? "installed" : "removed", i.uninstaller.c_str(),
                        i.mod_loader ? "\t(a Mod Loader mod)" : "");
        for (const auto& p : i.pieces) {
            // -2 stands for a removed installation, whose pieces are not looked up. It is kept
            // apart from -1, "nothing there", and makes both outputs leave out "now".
            const int owner = i.installed ? owners.now(p) : -2;
            ordered_json jp;
            jp["kind"] = piece_kind_name(p.kind);
            // A line's file is worked out from the piece, not read from p.where. Each branch sets
            // a string, because the get<std::string>() below throws when the key is null.
            if (p.kind != PieceKind::line) jp["where"] = p.where;
            else if (auto kind = ledger_line_kind(p)) jp["where"] = data_file_path(*kind);
            else jp["where"] = "";
            jp["what"] = what_text(p);
            // The value is a string for the game's own content and a number for an installation,
            // so a reader of the JSON must expect both types.
            jp["replaced"] = p.from == 0 ? ordered_json("the game's own") : ordered_json(p.from);
            jp["original"] = original_text(p.original);
            if (owner > -2) jp["now"] = owner_text(ledger, owner);
            // push_back copies jp, which leaves it intact for the text line below.
            ji["pieces"].push_back(jp);
            if (!json) {
                // Each c_str() points into a temporary that lives until the printf call is over.
                // Piece lines start with a tab, which sets them apart from the installation lines.
                std::printf("\t%s\t%s%s%s\treplaced %s\toriginal: %s", jp["kind"].get<std::string>().c_str(),
                            jp["where"].get<std::string>().c_str(), p.what.empty() ? "" : "\t",
                            jp["what"].get<std::string>().c_str(),
                            p.from == 0 ? "the game's own" : ("installation " + std::to_string(p.from)).c_str(),
                            jp["original"].get<std::string>().c_str());
                if (owner > -2) std::printf("\tnow: %s", owner_text(ledger, owner).c_str());
                std::printf("\n");
            }
        }
        // Adds a copy, so it has to come after the pieces are filled in.
        out["installations"].push_back(ji);
    }
    if (json) std::printf("%s\n", out.dump(2).c_str());
    return 0;
}

}  // namespace mv::tool
