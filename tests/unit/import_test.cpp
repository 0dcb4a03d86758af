/*
 * Imports downloaded car mods and checks what comes out: the notes of the plan, mod.json, and the
 * models and pictures put beside it. Many cases are rows of one table, each pairing the files of a
 * download with a callback that judges the result; one test lays the rows out as folders, another
 * packs them as archives and wants the same manifests. Other tests cover refusals, links, picture
 * headers, text encodings, field lengths and the exit status. The last two build an installer from
 * the import, run it on a fake game, then uninstall and compare the game's files with a snapshot.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <nlohmann/json.hpp>

#include "authoring/manifest.h"
#include "authoring/mod_import.h"
#include "authoring/pictures.h"
#include "base/codepage.h"
#include "base/text.h"
#include "datafiles/model_names.h"
#include "catalogue/vehicles.h"
#include "datafiles/line_file.h"
#include "datafiles/vehicle_lines.h"
#include "archive/img.h"
#include "install/engine.h"
#include "marvenko/commands.h"
#include "marvenko/fake_game.h"
#include "models/model_writer.h"
#include "package/stub.h"
#include "fake_shell.h"
#include "mod_archives.h"
#include "test_support.h"

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace mv {
namespace {

using authoring::ImportNote;
using authoring::NoteCode;
using authoring::NoteLevel;
using nlohmann::json;
using test::TempDir;

// The bytes come back as a string so that they fit in a Files list. The install tests call this
// again with the same name to get the bytes they expect, so equal arguments must give equal
// results.
std::string model(const std::string& name, const std::string& label = "the mod's") {
    Bytes b = models::make_model_file(name, label + " " + name);
    return std::string(b.begin(), b.end());
}

// A readme as written on a Cyrillic Windows: Windows-1251 bytes, CR LF.
std::string cp1251(const std::string& utf8) {
    std::string crlf;
    // Each LF gains a CR here, so the input must hold bare LF; a text that already had CR LF would
    // come out with CR CR LF.
    for (char c : utf8) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return utf8_to_cp1251(crlf);
}

// UTF-16 with its byte-order mark, as Notepad saves "Unicode"; characters of the first plane.
std::string utf16(const std::string& utf8, bool big_endian = false) {
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (std::size_t i = 0; i < utf8.size();) {
        // The lead byte gives the length and the first bits, and each following byte adds six
        // more. For é, C3 A9, cp starts as 3 and becomes 3 << 6 | 0x29 = 0xE9, written as E9 00 in
        // little-endian order. A four-byte lead would pass the 0xE0 test and be read as three
        // bytes, so characters beyond the first plane must not be given.
        auto b = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = b;
        std::size_t len = 1;
        if (b >= 0xE0) cp = b & 0x0F, len = 3;
        else if (b >= 0xC0) cp = b & 0x1F, len = 2;
        for (std::size_t k = 1; k < len; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += len;
        const char hi = static_cast<char>(cp >> 8), lo = static_cast<char>(cp & 0xFF);
        out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

// The callback stb_image_write hands its output to. It may be called many times for one picture,
// so it appends to the string behind context instead of assigning to it.
void append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// A screenshot of one colour with a stripe: a few kilobytes, whatever its size in pixels.
std::string picture(int w, int h, bool jpeg = false) {
    // Three bytes a pixel, rows packed without padding. The stripe sets the first channel of the
    // middle column: with w = 640, row 2 changes byte (2 * 640 + 320) * 3 = 4800. The widening
    // cast comes first so that the product is not computed in int.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 3, 40);
    for (int y = 0; y < h; ++y) pixels[(static_cast<std::size_t>(y) * w + w / 2) * 3] = 250;
    std::string out;
    // The last argument differs in meaning: the JPEG writer takes a quality from 1 to 100, the PNG
    // writer the length of a row in bytes, w * 3.
    if (jpeg) stbi_write_jpg_to_func(append, &out, w, h, 3, pixels.data(), 80);
    else stbi_write_png_to_func(append, &out, w, h, 3, pixels.data(), w * 3);
    return out;
}

// A main handling.cfg line the game's readers take: the stock Admiral's after its name, its mass
// given.
std::string handling(const std::string& name, const std::string& mass) {
    return name + "\t" + mass +
           "    3851.4   2.0    0.0 0.0 -0.05 75  0.65 0.90 0.51 \t5 165.0 22.0 8.0  F P \t8.5   0.52 0 30.0  "
           "\t1.0  0.15  0.0   0.27 -0.19 0.5  0.55\t\t0.2  0.56 35000 \t0\t\t\t400000\t\t0  1\t0";
}
// Manifests hold a handling line without its name, so expected values pass through here:
// "ADMIRAL", a tab and "1900.0 ..." become "1900.0 ...". Without a tab, find gives npos, npos + 1
// wraps to 0, and the whole line comes back.
std::string after_name(const std::string& line) { return line.substr(line.find('\t') + 1); }

// A stock handling.cfg of twelve cars and the Squalo's boat line, laid out as the game's.
std::string stock_handling() {
    std::string s = "; the stock handling lines\r\n";
    for (int i = 0; i < 12; ++i)
        s += handling(kVehicleCatalogue[static_cast<std::size_t>(i)].handling_name, "1650.0") + "\r\n";
    return s + "%\tSQUALO\t0.50\t1.1\t0.2\t9.0\t0.80\t1.2\t4.0\t0.90\t0.998\t0.999\t0.89\t0.975\t0.97\t4.0\r\n";
}

// Changes the first occurrence alone. If from does not occur, find gives npos and replace throws
// std::out_of_range, so a test cannot go on with a text that was left unchanged by mistake.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

// The first six fields, from 445 to the second ADMIRAL, belong to the vehicle itself. The manifest
// is expected to keep what follows them, starting at null, so that the line can be composed for
// another vehicle too.
const std::string kAdmiralIde = "445, admiral, admiral, car, ADMIRAL, ADMIRAL, null, executive, 10, 0, 0, -1, 0.7, 0.7, 0";
// kRussianReadme further down is built from this string and kAdmiralIde when the program starts.
// Within one source file such objects are initialised in the order of their definitions, so the
// readme must stay below both.
const std::string kAdmiralHandling = handling("ADMIRAL", "1900.0");

using Files = std::vector<std::pair<std::string, std::string>>;

// The result of one import as the tests look at it. outcome is empty when the import itself
// failed, and manifest stays null when the plan was refused; has, first and notes dereference
// outcome unchecked, so it must be tested before they are called.
struct Imported {
    std::optional<authoring::ImportOutcome> outcome;
    json manifest;
    std::string out;

    bool has(NoteLevel level, NoteCode code, const std::string& file = "", int line = 0) const {
        for (const ImportNote& n : outcome->plan.notes)
            if (n.level == level && n.code == code && (file.empty() || n.file == file) && (!line || n.line == line))
                return true;
        return false;
    }
    // The pointer leads into the plan held by this object, so it must not outlive it. It is null
    // when no note has the code, which is also how tests show that a note is absent.
    const ImportNote* first(NoteCode code) const {
        for (const ImportNote& n : outcome->plan.notes)
            if (n.code == code) return &n;
        return nullptr;
    }
    std::string notes() const {
        std::string s;
        for (const ImportNote& n : outcome->plan.notes) s += authoring::format_note(n) + "\n";
        for (const auto& f : outcome->findings) s += authoring::format_finding(f) + "\n";
        return s;
    }
    // The manifest's own order is kept, and the expected lists depend on it. The local out hides
    // the member of the same name, which is the path of the mod folder.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (const auto& e : manifest["img_imports"]) out.push_back(e["name"]);
        return out;
    }
    std::vector<std::pair<std::string, std::string>> lines() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& e : manifest["settings_lines"]) out.emplace_back(e["file_type"], e["text"]);
        return out;
    }
    std::vector<std::string> copies() const {
        std::vector<std::string> out;
        for (const auto& e : manifest["file_copies"]) {
            // Checked while the paths are collected: a loose file added to the game must carry the
            // mark that has it deleted again, whichever test asks for the copies.
            EXPECT_EQ(e["delete_on_uninstall"], true);
            out.push_back(e["path"]);
        }
        return out;
    }
};

// Lays the files out as the download holds them, below a folder of its name, and imports it
// (under another name, when `download_name` gives one).
Imported import(const TempDir& dir, const std::string& name, const Files& files, const std::string& model_name = "",
                const std::string& reference = "", const std::string& download_name = "") {
    const std::string source = dir.file("download\\" + name);
    for (const auto& [rel, bytes] : files) test::write_file(join_path(source, rel), bytes);
    Imported r;
    // The output path is the same for each call, and an import refuses an output folder that holds
    // something. One TempDir therefore serves one import through this helper.
    r.out = dir.file("mod");
    authoring::ImportRequest request;
    request.folder = source;
    // The name on disk and the name given to the importer can differ, so a test can pass a name of
    // 300 letters, longer than common file systems allow for a folder.
    request.name = download_name.empty() ? name : download_name;
    request.model = model_name;
    request.reference_data = reference;
    auto outcome = authoring::import_mod(native_file_system(), request, r.out);
    // A failed import is recorded here without ending the test, because ASSERT macros cannot be
    // used in a function that returns a value. The caller gets a result with an empty outcome and
    // has to stop by itself.
    EXPECT_TRUE(outcome) << outcome.message();
    if (!outcome) return r;
    r.outcome = std::move(*outcome);
    // A refused plan writes no mod folder, so there is no mod.json to parse and the manifest stays
    // null.
    if (!r.outcome->plan.refused) r.manifest = json::parse(test::read_text(join_path(r.out, "mod.json")));
    return r;
}

// ---- the layouts mods are shipped in ----

struct Layout {
    const char* name;
    std::string download;  // the folder's (or archive's) name
    // The files are made on demand, so that each test writes its own set into its own temporary
    // folder, as a folder tree or as members of an archive. Paths use backslashes and are relative
    // to the download.
    std::function<Files(const TempDir&)> files;
    std::string model;      // --model
    bool stock = false;     // --reference: a stock folder the test writes
    // Called for refused plans too, whose manifest is null. The callback of such a layout may look
    // at the notes and at the disk, but not at entries, lines or copies.
    std::function<void(const Imported&)> expect;
};

const std::string kRussianReadme =
    "Admiral Tuning\n"
    "\n"
    "Тюнингованный Admiral: новый кузов,\n"
    "диски и салон.\n"
    "\n"
    "Строки для vehicles.ide, handling.cfg и carcols.dat:\n"
    + kAdmiralIde + "\n" + kAdmiralHandling + "\n"
    "admiral, 1,1, 3,3, 6,6\n"
    "admiral, nto_b_l, nto_b_tw ; nitro\n"
    "infernus, 12,12\n"
    "\n"
    "Автор: Вася Пупкин\n"
    "E-mail: vasya@mail.example\n"
    "Сайт: http://vasya.example.ru/mods\n";

// Rows are filled by position: the title for traces, the download's name, the files, the model to
// ask for, whether a stock folder is needed, and the checks. Both the folder test and the archive
// test walk this list, so a new row is covered by both unless it sets stock.
std::vector<Layout> layouts() {
    std::vector<Layout> v;
    v.push_back({"a nested folder with models and a Russian Windows-1251 readme", "Admiral_Tuning_v1.1",
                 [](const TempDir&) {
                     return Files{{"Admiral Tuning\\models\\ADMIRAL.DFF", model("admiral.dff")},
                                  {"Admiral Tuning\\models\\Admiral.txd", model("admiral.txd")},
                                  {"Admiral Tuning\\Readme.txt", cp1251(kRussianReadme)}};
                 },
                 "", false, [](const Imported& r) {
                     // The manifest's name comes from the download folder, not from the "Admiral
                     // Tuning" folder inside it: underscores become spaces, and the dot in v1.1
                     // stays.
                     EXPECT_EQ(r.manifest["mod_name"], "Admiral Tuning v1.1");
                     EXPECT_EQ(r.manifest["model_name"], "Admiral");
                     EXPECT_EQ(r.entries(), (std::vector<std::string>{"admiral.dff", "admiral.txd"}));
                     // Each value lacks the part that names the vehicle: six fields for
                     // vehicles.ide, the name for the other three. The carmods.dat value has also
                     // lost its "; nitro" comment.
                     EXPECT_EQ(r.lines(), (std::vector<std::pair<std::string, std::string>>{
                                              {"vehicles.ide", "null, executive, 10, 0, 0, -1, 0.7, 0.7, 0"},
                                              {"handling.cfg", after_name(kAdmiralHandling)},
                                              {"carcols.dat", "1,1, 3,3, 6,6"},
                                              {"carmods.dat", "nto_b_l, nto_b_tw"}}));
                     EXPECT_EQ(r.manifest["description"], "Тюнингованный Admiral: новый кузов, диски и салон.");
                     EXPECT_EQ(r.manifest["author"], "Вася Пупкин");
                     EXPECT_EQ(r.manifest["email"], "vasya@mail.example");
                     EXPECT_EQ(r.manifest["site"], "http://vasya.example.ru/mods");
                     // The Infernus colours look like a valid line but belong to another vehicle
                     // than the one chosen, so they are reported with their place and left out of
                     // the settings lines above.
                     EXPECT_TRUE(r.has(NoteLevel::decision, NoteCode::line_other_vehicle, "Admiral Tuning\\Readme.txt", 11));
                     EXPECT_TRUE(r.has(NoteLevel::decision, NoteCode::line_taken, "Admiral Tuning\\Readme.txt", 8));
                     EXPECT_NE(r.first(NoteCode::text_file)->message.find("Windows-1251"), std::string::npos);
                 }});
    v.push_back({"a UTF-16 readme in French", "Infernus.GT",
                 [](const TempDir&) {
                     return Files{{"infernus.dff", model("infernus.dff")},
                                  {"infernus.txd", model("infernus.txd")},
                                  {"LisezMoi.txt", utf16("Une Infernus élégante et rapide.\r\n\r\n"
                                                         "Auteur : Jean Dupont\r\n"
                                                         "Écrivez à jean.dupont@example.fr, site www.dupont.example.fr.\r\n")}};
                 },
                 "", false, [](const Imported& r) {
                     EXPECT_EQ(r.manifest["mod_name"], "Infernus GT");
                     EXPECT_EQ(r.manifest["model_name"], "Infernus");
                     // é has no Windows-1251 form: the installer would show '?', and the author is told.
                     EXPECT_EQ(r.manifest["description"], "Une Infernus ?l?gante et rapide.");
                     // Replacement goes by character, not by byte: é takes two bytes in UTF-8 but
                     // leaves one '?', so "élégante" becomes "?l?gante". The warning points at the
                     // line the description came from.
                     EXPECT_TRUE(r.has(NoteLevel::warning, NoteCode::text_not_cp1251, "LisezMoi.txt", 1));
                     EXPECT_EQ(r.manifest["author"], "Jean Dupont");
                     // No line says so: the first address and site the readme holds.
                     EXPECT_EQ(r.manifest["email"], "jean.dupont@example.fr");
                     EXPECT_EQ(r.manifest["site"], "www.dupont.example.fr");
                     EXPECT_TRUE(r.lines().empty());
                 }});
    v.push_back({"a whole modified handling.cfg, compared with the stock one", "Admiral handling",
                 [](const TempDir&) {
                     // Two lines now differ from the stock file: Admiral's mass goes from 1650.0
                     // to 1900.0 and Alpha's from 1650.0 to 1400.0. The rest stay equal, which
                     // lets the checks tell changed lines from merely present ones.
                     std::string mine = replaced(stock_handling(), handling("ADMIRAL", "1650.0"), kAdmiralHandling);
                     mine = replaced(mine, handling("ALPHA", "1650.0"), handling("ALPHA", "1400.0"));
                     return Files{{"admiral.dff", model("admiral.dff")}, {"admiral.txd", model("admiral.txd")},
                                  {"data\\handling.cfg", mine}};
                 },
                 "", true, [](const Imported& r) {
                     EXPECT_EQ(r.lines(), (std::vector<std::pair<std::string, std::string>>{
                                              {"handling.cfg", after_name(kAdmiralHandling)}}));
                     // The other vehicle's changed line is named, and the file is never copied whole.
                     const ImportNote* other = r.first(NoteCode::line_other_vehicle);
                     // ASSERT leaves the callback alone, not the test that called it. It is needed
                     // here because the next lines dereference the pointer.
                     ASSERT_NE(other, nullptr);
                     EXPECT_NE(other->message.find("Alpha (line 3)"), std::string::npos) << other->message;
                     EXPECT_EQ(other->message.find("Ambulance"), std::string::npos) << other->message;
                     EXPECT_TRUE(r.copies().empty());
                 }});
    v.push_back({"a whole handling.cfg whose line for the vehicle is the stock one", "Admiral handling",
                 [](const TempDir&) {
                     // The change sits in Alpha's line, while Admiral's still equals the stock
                     // one. The file thus differs from the stock file, yet holds nothing to take
                     // for the chosen vehicle.
                     const std::string mine = replaced(stock_handling(), handling("ALPHA", "1650.0"), handling("ALPHA", "1400.0"));
                     return Files{{"admiral.dff", model("admiral.dff")}, {"admiral.txd", model("admiral.txd")},
                                  {"GTA\\data\\handling.cfg", mine}};
                 },
                 "", true, [](const Imported& r) {
                     EXPECT_TRUE(r.lines().empty());
                     EXPECT_TRUE(r.has(NoteLevel::decision, NoteCode::line_same_as_stock, "GTA\\data\\handling.cfg", 2));
                 }});
    v.push_back({"a whole handling.cfg with no stock file to compare with", "Admiral handling",
                 [](const TempDir&) {
                     return Files{{"admiral.dff", model("admiral.dff")}, {"admiral.txd", model("admiral.txd")},
                                  {"data\\handling.cfg", stock_handling()}};
                 },
                 "", false, [](const Imported& r) {
                     // Without a stock file nothing shows whether the line was changed, so it is
                     // taken as it stands, here with the plain mass of 1650.0, and a warning marks
                     // the place.
                     EXPECT_EQ(r.lines(), (std::vector<std::pair<std::string, std::string>>{
                                              {"handling.cfg", after_name(handling("ADMIRAL", "1650.0"))}}));
                     EXPECT_TRUE(r.has(NoteLevel::warning, NoteCode::line_without_stock, "data\\handling.cfg", 2));
                 }});
    v.push_back({"a tree that mirrors the game's folder, with a loose file and a program", "Admiral_for_SA",
                 [](const TempDir&) {
                     return Files{{"GTA San Andreas\\models\\admiral.dff", model("admiral.dff")},
                                  {"GTA San Andreas\\models\\admiral.txd", model("admiral.txd")},
                                  {"GTA San Andreas\\models\\generic\\admiral_rim.dff", model("admiral_rim.dff")},
                                  {"GTA San Andreas\\data\\admiral\\sounds.txt", "engine=v8\r\n"},
                                  {"GTA San Andreas\\gta_sa.exe", "MZ not really"},
                                  {"GTA San Andreas\\models\\readme.txt", "The Admiral of 1985, for the game's folder.\r\n"},
                                  {"GTA San Andreas\\cleo\\admiral.cs", "a script"},
                                  {"photo.psd", "not for the game"}};
                 },
                 "", false, [](const Imported& r) {
                     // The two files directly in models become archive entries, while the model in
                     // models\generic is expected among the loose copies: where a file lies in the
                     // mirrored tree decides how it is installed, not its extension alone.
                     EXPECT_EQ(r.entries(), (std::vector<std::string>{"admiral.dff", "admiral.txd"}));
                     // Paths are relative to the game's folder, with the "GTA San Andreas" level
                     // taken off. Sounds.txt is copied because it lies in the tree; readme.txt in
                     // the same tree is not.
                     EXPECT_EQ(r.copies(), (std::vector<std::string>{"data\\admiral\\sounds.txt",
                                                                     "models\\generic\\admiral_rim.dff"}));
                     EXPECT_TRUE(r.has(NoteLevel::decision, NoteCode::file_left_out, "GTA San Andreas\\gta_sa.exe"));
                     EXPECT_TRUE(r.has(NoteLevel::decision, NoteCode::file_left_out, "GTA San Andreas\\cleo\\admiral.cs"));
                     EXPECT_TRUE(r.has(NoteLevel::decision, NoteCode::file_left_out, "photo.psd"));
                     // A readme in the tree is the mod's, not a file for the game.
                     EXPECT_EQ(r.manifest["description"], "The Admiral of 1985, for the game's folder.");
                 }});
    v.push_back({"1920x1080 screenshots, the largest first, shrunk to the gallery", "Admiral",
                 [](const TempDir&) {
                     return Files{{"admiral.dff", model("admiral.dff")},
                                  {"admiral.txd", model("admiral.txd")},
                                  {"screens\\small.jpg", picture(640, 480, true)},
                                  {"screens\\wide.png", picture(1920, 1080)},
                                  {"screens\\square.BMP", picture(1200, 1200)},  // a PNG named .bmp
                                  {"screens\\broken.png", "\x89PNG\r\n\x1a\n but nothing more"}};
                 },
                 "", false, [](const Imported& r) {
                     // The order is by size in pixels and not by name: 1920x1080, then 1200x1200,
                     // then 640x480. The numbers in the new file names follow that order, and the
                     // PNG that was too large comes out as a JPEG.
                     EXPECT_EQ(r.manifest["thumbnails"], json::array({"pictures/1.jpg", "pictures/2.jpg", "pictures/3.jpg"}));
                     // Pictures are fitted into 792 by 592 with their proportions kept. 1920x1080
                     // is scaled by 792 / 1920 = 0.4125, and 1080 * 0.4125 = 445.5 is rounded to
                     // 446; 1200x1200 is bound by its height and becomes 592x592; 640x480 already
                     // fits and keeps its size.
                     const std::pair<int, int> sizes[] = {{792, 446}, {592, 592}, {640, 480}};
                     for (int i = 0; i < 3; ++i) {
                         auto info = authoring::picture_info(test::read_file(r.out + "\\pictures\\" + std::to_string(i + 1) + ".jpg"));
                         ASSERT_TRUE(info) << info.message();
                         EXPECT_EQ(info->kind, "jpg");
                         EXPECT_EQ(std::pair(info->width, info->height), sizes[i]) << i;
                     }
                     EXPECT_TRUE(r.has(NoteLevel::warning, NoteCode::picture_left_out, "screens\\broken.png"));
                 }});
    v.push_back({"tuning parts: the vehicle's own and a shared one go in, another vehicle's stay out", "Elegy",
                 [](const TempDir&) {
                     return Files{{"elegy.dff", model("elegy.dff")}, {"elegy.txd", model("elegy.txd")},
                                  {"parts\\EXH_A_L.dff", model("exh_a_l.dff")}, {"parts\\nto_b_l.dff", model("nto_b_l.dff")},
                                  {"parts\\exh_a_f.dff", model("exh_a_f.dff")}};
                 },
                 "", false, [](const Imported& r) {
                     EXPECT_EQ(r.manifest["model_name"], "Elegy");
                     // exh_a_l is the Elegy's own part and nto_b_l is shared between vehicles, so
                     // both join the car's files, with names in lower case. exh_a_f belongs to
                     // another vehicle and must show up in a note instead.
                     EXPECT_EQ(r.entries(), (std::vector<std::string>{"elegy.dff", "elegy.txd", "exh_a_l.dff", "nto_b_l.dff"}));
                     EXPECT_TRUE(r.has(NoteLevel::decision, NoteCode::model_left_out, "parts\\exh_a_f.dff"));
                 }});
    v.push_back({"tuning parts alone name their vehicle", "Elegy parts",
                 [](const TempDir&) {
                     return Files{{"exh_a_l.dff", model("exh_a_l.dff")}, {"rf_a_l.dff", model("rf_a_l.dff")}};
                 },
                 "", false, [](const Imported& r) {
                     // No file here is called after a car. Both parts belong to the Elegy, and
                     // that is enough to choose the model without asking for it.
                     EXPECT_EQ(r.manifest["model_name"], "Elegy");
                     EXPECT_EQ(r.entries(), (std::vector<std::string>{"exh_a_l.dff", "rf_a_l.dff"}));
                 }});
    v.push_back({"two vehicles' files: the one with a model and its textures", "Cars",
                 [](const TempDir&) {
                     return Files{{"admiral.dff", model("admiral.dff")}, {"admiral.txd", model("admiral.txd")},
                                  {"extra\\infernus.dff", model("infernus.dff")}};
                 },
                 "", false, [](const Imported& r) {
                     // Admiral has a model and textures, Infernus a model without textures, so one
                     // complete vehicle remains and the choice is not ambiguous. The incomplete
                     // one is reported, not silently dropped.
                     EXPECT_EQ(r.manifest["model_name"], "Admiral");
                     EXPECT_EQ(r.entries(), (std::vector<std::string>{"admiral.dff", "admiral.txd"}));
                     EXPECT_TRUE(r.has(NoteLevel::decision, NoteCode::model_left_out, "extra\\infernus.dff"));
                 }});
    // Shared by two rows, which differ in whether a model is asked for. The readme's first line
    // starts with a vehicle name but has too few values, so the chosen line must be the second
    // one.
    auto two_cars = [](const TempDir&) {
        return Files{{"admiral.dff", model("admiral.dff")}, {"admiral.txd", model("admiral.txd")},
                     {"infernus.dff", model("infernus.dff")}, {"infernus.txd", model("infernus.txd")},
                     {"readme.txt", "INFERNUS 1000.0 too short to be a line\r\n" + handling("INFERNUS", "1200.0") + "\r\n"}};
    };
    v.push_back({"two complete vehicles and no --model: refused with the list", "Cars", two_cars, "", false,
                 [](const Imported& r) {
                     // The note has to give enough to act on: both vehicles with their files, and
                     // the option that settles the choice. Nothing below may read the manifest,
                     // since a refused plan has none.
                     ASSERT_TRUE(r.outcome->plan.refused);
                     const ImportNote* n = r.first(NoteCode::models_ambiguous);
                     ASSERT_NE(n, nullptr);
                     EXPECT_EQ(n->level, NoteLevel::error);
                     for (const char* s : {"Admiral: admiral.dff, admiral.txd", "Infernus: infernus.dff, infernus.txd", "--model"})
                         EXPECT_NE(n->message.find(s), std::string::npos) << n->message;
                     EXPECT_FALSE(native_file_system().folder_exists(r.out));
                 }});
    v.push_back({"two complete vehicles, --model picks one", "Cars", two_cars, "Infernus", false, [](const Imported& r) {
                     EXPECT_EQ(r.manifest["model_name"], "Infernus");
                     EXPECT_EQ(r.entries(), (std::vector<std::string>{"infernus.dff", "infernus.txd"}));
                     // The mass of 1200.0 shows that the complete line was taken and the short one
                     // with 1000.0 passed over.
                     EXPECT_EQ(r.lines(), (std::vector<std::pair<std::string, std::string>>{
                                              {"handling.cfg", after_name(handling("INFERNUS", "1200.0"))}}));
                 }});
    v.push_back({"no model at all: pictures and a readme whose lines are for nothing chosen", "Paintjob pictures",
                 [](const TempDir&) {
                     return Files{{"readme.txt", "Just pictures.\r\n\r\n" + kAdmiralHandling + "\r\n"},
                                  {"shot.png", picture(320, 200)}};
                 },
                 "", false, [](const Imported& r) {
                     // An import with no vehicle is not refused: pictures and texts still make a
                     // manifest, with an empty model name. The readme's handling line then has no
                     // vehicle to go to and is reported as another vehicle's.
                     EXPECT_EQ(r.manifest["model_name"], "");
                     EXPECT_TRUE(r.entries().empty());
                     EXPECT_TRUE(r.lines().empty());
                     // 320x200 fits the gallery, so the picture keeps its PNG extension, unlike
                     // the large PNG in the screenshots layout, which became a JPEG.
                     EXPECT_EQ(r.manifest["thumbnails"], json::array({"pictures/1.png"}));
                     EXPECT_EQ(r.manifest["description"], "Just pictures.");
                     EXPECT_TRUE(r.has(NoteLevel::decision, NoteCode::line_other_vehicle, "readme.txt", 3));
                 }});
    v.push_back({"a boat's extra handling line becomes a text edit", "Squalo",
                 [](const TempDir&) {
                     return Files{{"squalo.dff", model("squalo.dff")}, {"squalo.txd", model("squalo.txd")},
                                  {"handling.txt", "%  SQUALO 0.60 1.1 0.2 9.0 0.80 1.2 4.0 0.90 0.998 0.999 0.89 0.975 0.97 4.0 ; faster\r\n"}};
                 },
                 "", false, [](const Imported& r) {
                     // The rule looks for "%", a tab and the name, as in the game's file, while
                     // the new text keeps the readme's own spacing and loses the "; faster"
                     // comment. In the raw string \t is a JSON escape, which the parser turns into
                     // the tab.
                     ASSERT_EQ(r.manifest["text_edits"].size(), 1u);
                     EXPECT_EQ(r.manifest["text_edits"][0]["path"], "data\\handling.cfg");
                     EXPECT_EQ(r.manifest["text_edits"][0]["rules"],
                               json::parse(R"([{"match": "begins", "action": "replace", "pattern": "%\tSQUALO",
                                   "new_text": "%  SQUALO 0.60 1.1 0.2 9.0 0.80 1.2 4.0 0.90 0.998 0.999 0.89 0.975 0.97 4.0"}])"));
                 }});
    v.push_back({"two different lines of one kind for the vehicle", "Admiral",
                 [](const TempDir&) {
                     return Files{{"admiral.dff", model("admiral.dff")}, {"admiral.txd", model("admiral.txd")},
                                  {"readme.txt", kAdmiralHandling + "\r\n"},
                                  {"v2\\readme.txt", "\r\n" + handling("ADMIRAL", "2100.0") + "\r\n"}};
                 },
                 "", false, [](const Imported& r) {
                     EXPECT_EQ(r.lines(), (std::vector<std::pair<std::string, std::string>>{
                                              {"handling.cfg", after_name(kAdmiralHandling)}}));
                     ASSERT_TRUE(r.has(NoteLevel::error, NoteCode::line_conflict, "v2\\readme.txt", 2));
                     EXPECT_NE(r.first(NoteCode::line_conflict)->message.find("readme.txt:1"), std::string::npos);
                     EXPECT_TRUE(authoring::import_has_errors(*r.outcome));
                 }});
    v.push_back({"a model file cut short is an error at its place", "Admiral",
                 [](const TempDir&) {
                     std::string cut = model("admiral.dff");
                     // Half the file keeps its beginning, so it can pass for a model until
                     // something reads further. The error must name the path inside the download,
                     // not that of the copy.
                     cut.resize(cut.size() / 2);
                     return Files{{"cars\\admiral.dff", cut}, {"cars\\admiral.txd", model("admiral.txd")}};
                 },
                 "", false, [](const Imported& r) {
                     EXPECT_TRUE(r.has(NoteLevel::error, NoteCode::model_check, "cars\\admiral.dff"));
                     EXPECT_TRUE(authoring::import_has_errors(*r.outcome));
                 }});
    return v;
}

TEST(ModImport, FoldersAsModsAreShippedBecomeTheirManifests) {
    for (const Layout& l : layouts()) {
        SCOPED_TRACE(l.name);
        TempDir dir;
        std::string reference;
        if (l.stock) {
            reference = dir.file("stock");
            // The reference folder holds handling.cfg directly, without a data level, unlike the
            // game's own layout.
            test::write_file(join_path(reference, "handling.cfg"), stock_handling());
        }
        Imported r = import(dir, l.download, l.files(dir), l.model, reference);
        // import has already recorded the failure, and going on would dereference an empty
        // outcome; the remaining layouts still run.
        if (!r.outcome) continue;
        SCOPED_TRACE(r.notes());
        l.expect(r);
        if (r.outcome->plan.refused) continue;
        // What the notes do not call an error, the checks of the written mod find none in either, but
        // for a download that holds nothing for the game: there is nothing to install.
        const bool error_note = std::any_of(r.outcome->plan.notes.begin(), r.outcome->plan.notes.end(),
                                            [](const ImportNote& n) { return n.level == NoteLevel::error; });
        if (!error_note) {
            for (const authoring::Finding& f : r.outcome->findings) {
                if (f.severity == authoring::Severity::error) {
                    EXPECT_EQ(f.code, authoring::FindingCode::nothing_to_install) << authoring::format_finding(f);
                }
            }
        }
    }
}

// The same layouts downloaded as a .zip or a .7z (the files below a folder of the mod's name, as
// archives are packed) make the same manifests as their folders, and the work folder the archive
// was extracted into is gone afterwards.
TEST(ModImport, ArchivesAsModsAreShippedBecomeTheSameManifestsAsTheirFolders) {
    for (const Layout& l : layouts()) {
        // The requests made here carry no reference folder, so the layouts that compare with stock
        // data are passed over.
        if (l.stock) continue;
        SCOPED_TRACE(l.name);
        TempDir dir;
        const Files files = l.files(dir);
        // This import is the yardstick for both archive formats. It gets the download's name, so
        // that the mod's name can match the one taken from the archive's file name without its
        // extension.
        Imported folder = import(dir, l.download, files, l.model, "", l.download);
        for (auto [format, extension] : {std::pair{test::ArchiveFormat::zip, ".zip"},
                                         std::pair{test::ArchiveFormat::seven_zip, ".7z"}}) {
            SCOPED_TRACE(extension);
            std::vector<test::ArchiveMember> members;
            for (const auto& [rel, bytes] : files) {
                std::string name = l.download + "/" + rel;
                // Archive members use forward slashes, while the layouts are written with
                // backslashes.
                std::replace(name.begin(), name.end(), '\\', '/');
                members.push_back({name, bytes});
            }
            const std::string archive = dir.file(l.download + extension);
            test::write_file(archive, test::write_archive(format, members));
            // The scratch and output folders carry the extension in their names, so that the 7z
            // round starts from empty folders and does not meet what the zip round wrote.
            const std::string scratch = dir.file(std::string("scratch") + extension);
            std::filesystem::create_directories(test::native_path(scratch));
            authoring::ImportRequest request;
            request.model = l.model;
            const std::string out = dir.file(std::string("from") + extension);
            auto outcome = authoring::import_download(native_file_system(), archive, request, out, scratch);
            ASSERT_TRUE(outcome) << outcome.message();
            EXPECT_EQ(outcome->plan.refused, folder.outcome->plan.refused);
            EXPECT_TRUE(std::filesystem::is_empty(test::native_path(scratch))) << "the work folder is removed";
            if (outcome->plan.refused) continue;
            // The notes name the archive's members: the download's folder, then the file.
            json manifest = json::parse(test::read_text(join_path(out, "mod.json")));
            // Comparing the dumped texts instead of the JSON values makes a mismatch print as
            // readable text.
            json want = folder.manifest;
            EXPECT_EQ(manifest.dump(1), want.dump(1));
        }
    }
}

// A hostile archive is refused before anything is imported: nothing in the output folder, nothing
// left of the work folder.
TEST(ModImport, AHostileArchiveIsRefusedAndLeavesNothing) {
    TempDir dir;
    const std::string archive = dir.file("evil.zip");
    // The first member climbs one level above wherever it is unpacked. Unpacked straight into
    // scratch it would land beside it, and from a folder within scratch it would land in scratch
    // itself; the checks at the end cover both places. The second member has a harmless path, and
    // it must not be imported either.
    test::write_file(archive, test::stored_zip({{"evil/../../outside.txt", "climbs out"}, {"evil/admiral.dff", "x"}}));
    const std::string scratch = dir.file("scratch"), out = dir.file("mod");
    std::filesystem::create_directories(test::native_path(scratch));
    auto outcome = authoring::import_download(native_file_system(), archive, {}, out, scratch);
    ASSERT_FALSE(outcome);
    EXPECT_NE(outcome.message().find("outside.txt"), std::string::npos) << outcome.message();
    EXPECT_TRUE(std::filesystem::is_empty(test::native_path(scratch)));
    EXPECT_FALSE(std::filesystem::exists(test::native_path(out)));
    EXPECT_FALSE(std::filesystem::exists(dir.native() / "outside.txt"));
}

// The game's own data: a copy of its handling.cfg changed in one line gives that line alone.
TEST(ModImport, AWholeStockHandlingFileGivesOnlyTheVehiclesChangedLine) {
    MV_REQUIRE_REFERENCE();
    const std::string stock = test::reference_dir() + "/gta-sa-data";
    std::string text = test::read_text(stock + "/handling.cfg");
    // Cuts out the line that begins with the name: searching for the newline in front avoids a
    // mention inside another line. With the newline at p and the next one at q, the text starts at
    // p + 1 and is q - p - 1 characters long.
    const std::string admiral = text.substr(text.find("\nADMIRAL ") + 1, text.find('\n', text.find("\nADMIRAL ") + 1) - text.find("\nADMIRAL ") - 1);
    const std::string mine = replaced(admiral, "1650.0", "1800.0");
    TempDir dir;
    Imported r = import(dir, "Admiral", Files{{"admiral.dff", model("admiral.dff")}, {"admiral.txd", model("admiral.txd")},
                                              {"GTA\\data\\handling.cfg", replaced(text, admiral, mine)}},
                        "", stock);
    ASSERT_TRUE(r.outcome);
    SCOPED_TRACE(r.notes());
    ASSERT_EQ(r.lines().size(), 1u);
    EXPECT_EQ(r.lines()[0].first, "handling.cfg");
    // "ADMIRAL" is 7 characters long, so what follows is the line without its name. trim removes
    // the spaces around it and a CR that the cut may have left at the end.
    EXPECT_EQ(r.lines()[0].second, trim(std::string_view(mine).substr(7)));
    EXPECT_EQ(r.first(NoteCode::line_other_vehicle), nullptr);
}

// ---- what an import refuses and what it never writes ----

TEST(ModImport, AnOutputFolderThatHoldsSomethingIsRefusedBeforeAnythingIsRead) {
    TempDir dir;
    test::write_file(dir.file("download\\admiral.dff"), model("admiral.dff"));
    test::write_file(dir.file("mod\\mine.txt"), std::string("the author's own"));
    test::write_file(dir.file("file"), std::string("a file"));
    // Two ways for the output path to be taken: a folder with something in it, and a plain file
    // where the folder should go. Neither may be overwritten.
    for (const std::string& out : {dir.file("mod"), dir.file("file")}) {
        authoring::ImportRequest request;
        request.folder = dir.file("download");
        request.name = "download";
        auto outcome = authoring::import_mod(native_file_system(), request, out);
        EXPECT_FALSE(outcome) << out;
    }
    EXPECT_EQ(test::folder_contents(dir.file("mod")), (std::map<std::string, std::string>{{"mine.txt", "the author's own"}}));
}

TEST(ModImport, AModelNameOutsideTheCatalogueIsRefusedWithItsSpelling) {
    TempDir dir;
    // The catalogue's spelling is "Admiral", and a difference in case alone is enough to refuse.
    // The import itself succeeds and gives an outcome; the refusal is in its plan, with the
    // suggestion in the note.
    Imported r = import(dir, "m", Files{{"admiral.dff", model("admiral.dff")}}, "admiral");
    ASSERT_TRUE(r.outcome);
    EXPECT_TRUE(r.outcome->plan.refused);
    EXPECT_NE(r.first(NoteCode::model_chosen)->message.find("did you mean \"Admiral\"?"), std::string::npos);
}

// Links are not followed, odd files are passed over with a note, and every file written lies in
// the mod folder.
TEST(ModImport, LinksAreNotFollowedAndNothingIsWrittenOutsideTheModFolder) {
    TempDir dir;
    test::write_file(dir.file("outside\\secret.txt"), std::string("Author: not the mod's\r\n"));
    test::write_file(dir.file("outside\\infernus.dff"), model("infernus.dff"));
    const std::string source = dir.file("download");
    test::write_file(join_path(source, "admiral.dff"), model("admiral.dff"));
    test::write_file(join_path(source, "admiral.txd"), model("admiral.txd"));
    std::error_code ec;
    std::filesystem::create_directory_symlink(test::native_path(dir.file("outside")), test::native_path(source + "\\linked"), ec);
    // Making symbolic links needs a right that not each account has, on Windows above all. The
    // test is skipped then, and the second link below can use the throwing call, since links are
    // known to work.
    if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
    std::filesystem::create_symlink(test::native_path(dir.file("outside\\secret.txt")), test::native_path(source + "\\readme.txt"));

    // Taken before the import, so that the later comparison shows that nothing behind the links
    // was changed, added or removed.
    const auto before = test::folder_contents(dir.file("outside"));
    authoring::ImportRequest request;
    request.folder = source;
    request.name = "download";
    auto outcome = authoring::import_mod(native_file_system(), request, dir.file("out\\mod"));
    ASSERT_TRUE(outcome) << outcome.message();
    const auto& notes = outcome->plan.notes;
    for (const char* linked : {"linked", "readme.txt"})
        EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](const ImportNote& n) {
            return n.code == NoteCode::source && n.file == linked;
        })) << linked;
    const json m = json::parse(test::read_text(dir.file("out\\mod\\mod.json")));
    EXPECT_EQ(m["model_name"], "Admiral");
    // The file behind the readme link starts with "Author: not the mod's", so an empty author
    // shows that it was not read.
    EXPECT_EQ(m["author"], "");
    EXPECT_EQ(test::folder_contents(dir.file("outside")), before);
    std::set<std::string> written;
    for (const auto& [path, bytes] : test::folder_contents(dir.file("out"))) written.insert(path);
    // The whole set is compared, over the parent of the mod folder, so an extra file beside the
    // mod would fail the test as much as one inside it.
    EXPECT_EQ(written, (std::set<std::string>{"mod/files/admiral.dff", "mod/files/admiral.txd", "mod/mod.json"}));
}

TEST(ModImport, PicturesThatClaimAbsurdSizesAreRefusedByTheirHeader) {
    // A PNG header claiming 100000 x 100000 pixels, and a BMP claiming 20000 x 20000: nothing is
    // decoded, nothing allocated for them.
    std::string png = "\x89PNG\r\n\x1a\n" + std::string("\0\0\0\x0dIHDR", 8);
    // One pass writes the width and one the height, highest byte first as PNG wants it: 100000 is
    // 0x000186A0 and gives 00 01 86 A0. The BMP below writes its numbers lowest byte first, so
    // 20000, 0x4E20, gives 20 4E 00 00.
    for (std::uint32_t v : {100000u, 100000u})
        for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>(v >> shift & 0xFF);
    png += std::string("\x08\x02\0\0\0", 5) + std::string(4, '\0');
    // BM and twelve zeros fill the 14 bytes of the file header. The second header announces 40
    // bytes and gets them: 4 for its size, 8 for width and height, 4 for the two short fields and
    // 24 zeros.
    std::string bmp = "BM" + std::string(12, '\0') + std::string("\x28\0\0\0", 4);
    for (std::int32_t v : {20000, 20000})
        for (int shift = 0; shift < 32; shift += 8) bmp += static_cast<char>(static_cast<std::uint32_t>(v) >> shift & 0xFF);
    bmp += std::string("\x01\0\x18\0", 4) + std::string(24, '\0');
    for (const std::string& bytes : {png, bmp}) {
        Bytes b(bytes.begin(), bytes.end());
        EXPECT_FALSE(authoring::picture_info(b));
        EXPECT_FALSE(authoring::shrink_to_jpeg(b, 792, 592));
    }
    // The opposite extreme, a picture far wider than high: it is scaled by 792 / 3000 = 0.264, and
    // the height of 2.64 rounds to 3, so it remains a valid picture.
    const std::string thin = picture(3000, 10);
    auto small = authoring::shrink_to_jpeg(Bytes(thin.begin(), thin.end()), 792, 592);
    ASSERT_TRUE(small) << small.message();
    auto info = authoring::picture_info(*small);
    ASSERT_TRUE(info);
    EXPECT_EQ(std::pair(info->width, info->height), std::pair(792, 3));
}

// The command's status: 1 when nothing could be made or the result holds an error.
TEST(ModImport, TheCommandEndsWithOneWhenTheResultHasAnError) {
    // status and written are separate because they can disagree: an ambiguous download ends with 1
    // and leaves no mod.json, while a truncated model also ends with 1 but leaves the written mod
    // folder for the author to look at.
    struct Case {
        const char* name;
        Files files;
        std::vector<std::string> options;
        int status;
        bool written;
    } cases[] = {
        {"clean", {{"admiral.dff", model("admiral.dff")}, {"admiral.txd", model("admiral.txd")}}, {}, 0, true},
        {"ambiguous", {{"admiral.dff", model("admiral.dff")}, {"admiral.txd", model("admiral.txd")},
                       {"infernus.dff", model("infernus.dff")}, {"infernus.txd", model("infernus.txd")}}, {}, 1, false},
        {"chosen", {{"admiral.dff", model("admiral.dff")}, {"admiral.txd", model("admiral.txd")},
                    {"infernus.dff", model("infernus.dff")}, {"infernus.txd", model("infernus.txd")}},
         {"--model", "Infernus"}, 0, true},
        {"cut model", {{"admiral.dff", model("admiral.dff").substr(0, 20)}, {"admiral.txd", model("admiral.txd")}}, {}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const auto& [rel, bytes] : c.files) test::write_file(dir.file("src\\" + rel), bytes);
        // Built like a command line, the source first, then -o with the output folder, then the
        // case's own options.
        std::vector<std::string> args = {dir.file("src"), "-o", dir.file("mod")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(tool::cmd_import(args), c.status);
        EXPECT_EQ(native_file_system().file_exists(dir.file("mod\\mod.json")), c.written);
    }
    // An archive waits for its reader; nothing is written.
    TempDir dir;
    // Four bytes are the start of a zip archive and no more, so there is nothing in it to import.
    test::write_file(dir.file("Admiral.zip"), std::string("PK\x03\x04"));
    EXPECT_EQ(tool::cmd_import({dir.file("Admiral.zip"), "-o", dir.file("mod")}), 1);
    EXPECT_FALSE(native_file_system().folder_exists(dir.file("mod")));
}

// ---- texts ----

TEST(ModImport, ReadmesAreDecodedByTheirMarkOrTheirBytes) {
    // Holds É, which Windows-1251 lacks, next to Cyrillic, so it can stand for the Unicode
    // encodings only; the Windows-1251 case uses the purely Russian string below.
    const std::string text = "Автор: Вася\nÉcrit — 100 €";
    const std::string russian = "Автор: Вася";
    // The byte strings are split because a hex escape takes in each hex digit after it: "\xFE"
    // directly followed by A would read as one escape. The seven-byte case holds A, the lone
    // surrogate D800 and an odd byte, so two replacement characters follow the A. In the last case
    // D83D and DE00 pair up as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    struct Case {
        std::string bytes;
        TextEncoding encoding;
        std::string text;
    } cases[] = {
        {text, TextEncoding::utf8, text},
        {"\xEF\xBB\xBF" + text, TextEncoding::utf8_bom, text},
        {utf16(text), TextEncoding::utf16le, text},
        {utf16(text, true), TextEncoding::utf16be, text},
        {utf8_to_cp1251(russian), TextEncoding::cp1251, russian},
        // An odd last byte and a lone surrogate are replaced, not dropped silently.
        {std::string("\xFF\xFE" "A\0" "\x00\xD8" "B", 7), TextEncoding::utf16le, "A\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::string("\xFF\xFE" "\x3D\xD8\x00\xDE", 6), TextEncoding::utf16le, "\xF0\x9F\x98\x80"},  // a pair
    };
    for (const Case& c : cases) {
        DecodedText d = decode_text(c.bytes);
        EXPECT_EQ(d.encoding, c.encoding) << c.text;
        EXPECT_EQ(d.text, c.text);
    }
    EXPECT_TRUE(fits_cp1251("Вася — 100 €"));
    EXPECT_FALSE(fits_cp1251("Écrit"));
    // Decoded carelessly, C0 AF gives 0 << 6 | 0x2F = 0x2F, the slash, which already has a
    // one-byte form. UTF-8 allows the shortest form alone, so the pair must count as invalid.
    EXPECT_FALSE(valid_utf8("\xC0\xAF"));  // an overlong slash
}

TEST(ModImport, TheModsNameKeepsItsVersion) {
    // A dot between two digits is part of a version and stays; other dots and underscores become
    // spaces, and spaces at the ends are dropped. In "Admiral.Tuning.2.0" the first two dots
    // change and the third remains.
    for (const auto& [download, name] : {std::pair{"BMW_M3_E46_v1.2", "BMW M3 E46 v1.2"},
                                         std::pair{"Admiral.Tuning.2.0", "Admiral Tuning 2.0"},
                                         std::pair{"__x__", "x"}}) {
        EXPECT_EQ(authoring::mod_name_from(download), name);
    }
}

// Texts longer than their field are cut at a character, as the installer stores them.
TEST(ModImport, TextsAreCutToTheirFieldAtACharacter) {
    TempDir dir;
    std::string paragraph;
    // One repeat is 14 characters, so the paragraph has 560, twice the field and more. In UTF-8 it
    // is 1040 bytes, because each Cyrillic letter takes two.
    for (int i = 0; i < 40; ++i) paragraph += "Очень длинное ";
    Imported r = import(dir, "long",
                        Files{{"admiral.dff", model("admiral.dff")},
                              {"readme.txt", paragraph + "\r\n\r\nAuthor: " + std::string(150, 'A') + "\r\n"}},
                        "", "", std::string(300, 'N'));
    ASSERT_TRUE(r.outcome);
    EXPECT_EQ(r.manifest["mod_name"].get<std::string>(), std::string(254, 'N'));
    const std::string d = r.manifest["description"];
    // The limit counts Windows-1251 bytes, one per character, and not UTF-8 bytes. 255 is 18
    // repeats of 14 plus three letters, so the cut falls inside a word; the UTF-8 check then shows
    // that no letter was split.
    EXPECT_EQ(utf8_to_cp1251(d).size(), 255u);
    EXPECT_TRUE(valid_utf8(d));
    EXPECT_EQ(r.manifest["author"].get<std::string>(), std::string(99, 'A'));
    EXPECT_TRUE(r.has(NoteLevel::warning, NoteCode::text_cut, "readme.txt", 1));
    // Cutting is a warning and not an error: the written mod has to pass its own checks with the
    // shortened texts.
    EXPECT_FALSE(authoring::has_errors(r.outcome->findings)) << r.notes();
}

// ---- built, installed and removed ----

class ImportInstallTest : public ::testing::Test {
protected:
    // The order matters for the tests: the fake game must stand before they take their snapshot of
    // its files, and the stub must exist before build puts a package behind it.
    void SetUp() override {
        game = dir.file("game");
        // Free directory slots, so that an entry the mod adds and takes out again leaves the
        // archive's bytes as they were.
        tool::FakeGameOptions options;
        options.spare_slots = 8;
        ASSERT_TRUE(tool::make_fake_game(native_file_system(), game, options));
        shell.set_folder(SpecialFolder::programs, dir.file("programs"));
        shell.set_folder(SpecialFolder::temp, dir.file("temp"));
        test::write_bare_stub(dir.file("stub.exe"));
    }

    // `marvenko build` of the imported mod folder.
    std::string build(const Imported& r) {
        // Reads mod.json back from disk, so the installer is made from what the import wrote and
        // not from objects in memory. Failures are recorded with EXPECT because the function
        // returns a value, and the path comes back even then. Each call writes the same mod.exe.
        auto m = authoring::read_manifest(native_file_system(), join_path(r.out, "mod.json"), kSanAndreas);
        EXPECT_TRUE(m) << m.message();
        const std::string exe = dir.file("mod.exe");
        if (m) {
            EXPECT_TRUE(authoring::write_installer(native_file_system(), dir.file("stub.exe"), *m, exe));
        }
        return exe;
    }

    // Serves for installing and for removing: the uninstaller is an executable with a package too,
    // and the engine acts on the package it finds there. The offset is looked up anew for each
    // file; 0 stands in when it was not found, after the failure has been recorded.
    EngineResult run(const std::string& exe, const std::string& chosen) {
        EngineRequest req;
        req.fs = &native_file_system();
        req.shell = &shell;
        req.executable = exe;
        auto info = find_stub_constants(native_file_system(), exe);
        EXPECT_TRUE(info);
        req.package_offset = info ? static_cast<std::uint64_t>(info->package_offset) : 0;
        req.game_folder = GameFolder(game, req.game_index);
        req.chosen_model = ChosenModel::named(chosen);
        req.events = &events;
        return apply_package(req);
    }

    std::string entry(const std::string& name) {
        auto e = img_get_file(native_file_system(), game + "\\models\\gta3.img", name);
        EXPECT_TRUE(e) << e.message();
        return e && *e ? std::string((*e)->begin(), (*e)->end()) : std::string("<missing>");
    }

    std::string line_of(DataFileKind kind, const std::string& display) {
        auto lines = read_text_file(native_file_system(), game + "\\" + data_file_path(kind));
        EXPECT_TRUE(lines);
        // The key is dereferenced unchecked, so display must be a vehicle that has a key for this
        // kind of file. The same vehicle can be found by different names in different files, which
        // is why the key depends on the kind.
        auto line = lines ? find_vehicle_line(*lines, kind, *vehicle_key_for(display, kind)) : std::nullopt;
        return line ? *line : std::string("<none>");
    }

    // Everything of the game folder but the Marvenko folder, where the ledger stays.
    std::map<std::string, std::string> game_files() {
        auto files = test::folder_contents(game);
        // rfind with position 0 can match at the very start alone, so this tests for the prefix
        // without searching the rest of the path. The paths in the map use forward slashes.
        std::erase_if(files, [](const auto& f) { return f.first.rfind("Marvenko/", 0) == 0; });
        return files;
    }

    // Declared first and so destroyed last: the temporary folder outlives the shell and the events
    // that work with paths inside it.
    TempDir dir;
    std::string game;
    FakeShell shell{native_file_system()};
    EngineEvents events;
};

TEST_F(ImportInstallTest, TheRussianReadmesModInstallsItsLinesAndEntriesAndComesOutCleanly) {
    Imported r = import(dir, "Admiral_Tuning_v1.1",
                        Files{{"Admiral Tuning\\models\\ADMIRAL.DFF", model("admiral.dff")},
                              {"Admiral Tuning\\models\\Admiral.txd", model("admiral.txd")},
                              {"Admiral Tuning\\Readme.txt", cp1251(kRussianReadme)}});
    ASSERT_TRUE(r.outcome);
    ASSERT_FALSE(authoring::import_has_errors(*r.outcome)) << r.notes();
    const auto before = game_files();
    // Read before the first install, because it is the only point where the line is certain to be
    // the game's own.
    const std::string infernus_colours = line_of(DataFileKind::carcols, "Infernus");

    // The second round installs the Admiral mod in place of the Infernus, which checks that entry
    // names and lines are made for the chosen vehicle and not for the mod's own. It relies on the
    // first round having been removed completely, since both use one game folder.
    for (const std::string& chosen : {std::string("Admiral"), std::string("Infernus")}) {
        SCOPED_TRACE(chosen);
        EngineResult installed = run(build(r), chosen);
        ASSERT_TRUE(installed) << installed.failure().message;
        const ModelFileNames own = *model_file_names(chosen, 0, kSanAndreas);
        // Archive entries fill whole 2048-byte sectors, so what is read back can be longer than
        // the model. The comparison is therefore limited to the model's own length.
        EXPECT_EQ(entry(own.first).substr(0, model("admiral.dff").size()), model("admiral.dff"));
        EXPECT_EQ(entry(own.second).substr(0, model("admiral.txd").size()), model("admiral.txd"));
        EXPECT_EQ(line_of(DataFileKind::vehicles, chosen),
                  *compose_vehicle_line(chosen, DataFileKind::vehicles, "null, executive, 10, 0, 0, -1, 0.7, 0.7, 0"));
        EXPECT_EQ(line_of(DataFileKind::handling, chosen),
                  *compose_vehicle_line(chosen, DataFileKind::handling, after_name(kAdmiralHandling)));
        EXPECT_EQ(line_of(DataFileKind::carcols, chosen), *compose_vehicle_line(chosen, DataFileKind::carcols, "1,1, 3,3, 6,6"));
        EXPECT_EQ(line_of(DataFileKind::carmods, chosen), *compose_vehicle_line(chosen, DataFileKind::carmods, "nto_b_l, nto_b_tw"));
        // The readme's Infernus line was not taken.
        if (chosen == "Admiral") {
            EXPECT_EQ(line_of(DataFileKind::carcols, "Infernus"), infernus_colours);
        }

        EngineResult removed = run(installed.outcome().uninstaller, chosen);
        ASSERT_TRUE(removed) << removed.failure().message;
        // The snapshot from before the loop serves both rounds, so anything left over from the
        // first would show up here or in the second.
        EXPECT_EQ(game_files(), before);
    }
}

TEST_F(ImportInstallTest, TheGameTreesLooseFileAndTuningPartGoInAndComeOutCleanly) {
    Imported r = import(dir, "Elegy_SA",
                        Files{{"GTA SA\\models\\elegy.dff", model("elegy.dff")},
                              {"GTA SA\\models\\elegy.txd", model("elegy.txd")},
                              {"GTA SA\\models\\exh_a_l.dff", model("exh_a_l.dff")},
                              {"GTA SA\\data\\elegy\\engine.txt", "v6\r\n"},
                              {"GTA SA\\gta_sa.exe", "MZ"}});
    ASSERT_TRUE(r.outcome);
    ASSERT_FALSE(authoring::import_has_errors(*r.outcome)) << r.notes();
    const auto before = game_files();

    EngineResult installed = run(build(r), "Elegy");
    ASSERT_TRUE(installed) << installed.failure().message;
    // The tuning part keeps its own name in the archive, whichever car is chosen, whereas the
    // car's model is stored under the chosen car's file name.
    EXPECT_EQ(entry("exh_a_l.dff").substr(0, model("exh_a_l.dff").size()), model("exh_a_l.dff"));
    EXPECT_EQ(entry("elegy.dff").substr(0, model("elegy.dff").size()), model("elegy.dff"));
    EXPECT_EQ(test::read_text(game + "\\data\\elegy\\engine.txt"), "v6\r\n");
    // The program lay in the mirrored tree next to files that were taken, so this confirms on the
    // game's side that the import left it out.
    EXPECT_FALSE(native_file_system().file_exists(game + "\\gta_sa.exe"));

    EngineResult removed = run(installed.outcome().uninstaller, "Elegy");
    ASSERT_TRUE(removed) << removed.failure().message;
    EXPECT_EQ(game_files(), before);
    // The install had to make this folder for engine.txt. The comparison above is by file path and
    // content, so an empty folder left behind has to be looked for separately.
    EXPECT_FALSE(native_file_system().folder_exists(game + "\\data\\elegy"));
}

}  // namespace
}  // namespace mv
