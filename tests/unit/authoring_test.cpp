#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "authoring/checks.h"
#include "authoring/manifest.h"
#include "base/codepage.h"
#include "catalogue/vehicles.h"
#include "language/extra_texts.h"
#include "language/language.h"
#include "marvenko/commands.h"
#include "marvenko/self_path.h"
#include "models/model_writer.h"
#include "test_support.h"

namespace mv {
namespace {

using test::TempDir;
using authoring::Finding;
using authoring::Severity;

std::string png(std::uint32_t w, std::uint32_t h) {
    std::string s = "\x89PNG\r\n\x1a\n";
    s += std::string("\0\0\0\x0dIHDR", 8);
    for (std::uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>(v >> shift & 0xFF);
    return s + std::string(13, '\0');
}

// A JFIF segment first, so that the size is found by walking the segments, then a frame header.
std::string jpeg(std::uint16_t w, std::uint16_t h) {
    std::string s = "\xFF\xD8\xFF\xE0";
    s += std::string("\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 16);
    s += std::string("\xFF\xC0\x00\x11\x08", 5);
    s += {static_cast<char>(h >> 8), static_cast<char>(h & 0xFF), static_cast<char>(w >> 8), static_cast<char>(w & 0xFF)};
    return s + std::string(12, '\0') + "\xFF\xD9";
}

std::string gif(std::uint16_t w, std::uint16_t h) {
    return std::string("GIF89a") + static_cast<char>(w & 0xFF) + static_cast<char>(w >> 8) +
           static_cast<char>(h & 0xFF) + static_cast<char>(h >> 8) + std::string(8, '\0');
}

std::string bmp(std::int32_t w, std::int32_t h) {
    std::string s = "BM" + std::string(12, '\0');
    s += std::string("\x28\0\0\0", 4);
    for (std::int32_t v : {w, h})
        for (int shift = 0; shift < 32; shift += 8) s += static_cast<char>(static_cast<std::uint32_t>(v) >> shift & 0xFF);
    return s + std::string(24, '\0');
}

class AuthoringTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::write_file(dir.file("files\\admiral.dff"), models::make_model_file("admiral.dff", "dff"));
        test::write_file(dir.file("files\\admiral.txd"), models::make_model_file("admiral.txd", "txd"));
        test::write_file(dir.file("pictures\\ok.jpg"), jpeg(640, 480));
    }

    // The manifest of a clean Admiral mod with `extra` fields added or replacing its own.
    std::vector<Finding> check(const std::string& extra, const std::string& reference = "") {
        nlohmann::json j = nlohmann::json::parse(R"({
          "mod_name": "m", "model_name": "Admiral", "thumbnails": ["pictures/ok.jpg"],
          "img_imports": [{"archive": "models\\gta3.img", "name": "admiral.dff", "file": "files/admiral.dff"},
                          {"archive": "models\\gta3.img", "name": "ADMIRAL.TXD", "file": "files/admiral.txd"}]})");
        j.update(nlohmann::json::parse(extra));
        return authoring::check_manifest(native_file_system(), j.dump(), dir.path(), reference);
    }

    TempDir dir;
};

std::string describe(const std::vector<Finding>& findings) {
    std::string s;
    for (const auto& f : findings) s += authoring::format_finding(f) + "\n";
    return s;
}

// A manifest marvenko new wrote with the examples an author must replace put in: the texts, and the
// model's first file as the one import (the fixture's files/admiral.dff under the model's name).
void fill_in(nlohmann::json& j) {
    j["mod_name"] = "A mod";
    j["description"] = "What it changes.";
    j["author"] = "Ana";
    j["email"] = "ana@mail.example";
    j["site"] = "https://mods.example/";
    j["thumbnails"] = nlohmann::json::array();
    nlohmann::json first = j["img_imports"].at(0);
    first["file"] = "files/admiral.dff";
    j["img_imports"] = nlohmann::json::array({first});
}

TEST_F(AuthoringTest, EachFindingNamesItsJsonPathAndSeverity) {
    test::write_file(dir.file("pictures\\big.png"), png(1024, 768));
    test::write_file(dir.file("pictures\\png.jpg"), png(100, 100));
    test::write_file(dir.file("pictures\\text.png"), std::string("not a picture at all"));
    test::write_file(dir.file("pictures\\wide.gif"), gif(800, 10));
    test::write_file(dir.file("pictures\\tall.bmp"), bmp(100, -600));
    test::write_file(dir.file("pictures\\big.jpg"), jpeg(1920, 1080));
    test::write_file(dir.file("pictures\\fits.bmp"), bmp(792, 592));
    test::write_file(dir.file("pictures\\p.tga"), std::string("tga"));
    test::write_file(dir.file("files\\x.dff"), models::make_model_file("x.dff", "x"));
    test::write_file(dir.file("files\\x.txd"), models::make_model_file("x.txd", "x"));
    struct Case {
        std::string extra;
        Severity severity;
        const char* where;
        const char* message;
        // Where the same value closes the Mod Loader way too, in a warning after it.
        const char* mod_loader = nullptr;
    } cases[] = {
        {R"({"img_imports": [{"archive": "m.img", "name": "admiral.dff", "file": "files/x.dff"},
                             {"archive": "m.img", "name": "mybadge.txd", "file": "files/x.txd"}]})",
         Severity::warning, "img_imports[1].name", "not named after the files of Admiral (admiral.dff, admiral.txd)",
         "img_imports[0].archive"},
        {R"({"img_imports": [{"archive": "m.img", "name": "exh_z_l.dff", "file": "files/x.dff"}]})",
         Severity::warning, "img_imports[0].name", "looks like a tuning part", "img_imports[0].archive"},
        {R"({"settings_lines": [{"file_type": "carmods.dat", "text": "nto_b_l, nto_b_xx"}]})",
         Severity::warning, "settings_lines[0].text", "\"nto_b_xx\" is not in the game's tuning part list"},
        {R"({"text_edits": [{"path": "data\\carmods.dat", "rules": [
             {"match": 0, "action": 0, "pattern": "admiral,", "new_text": "admiral, nto_b_l, turbo_max"}]}]})",
         Severity::warning, "text_edits[0].rules[0].new_text", "\"turbo_max\" is not in the game's tuning part list",
         "text_edits[0]"},
        // What would stop the installer half-way: a folder for a file, a rule that names no line.
        {R"({"text_edits": [{"path": "data\\", "rules": [
             {"match": 0, "action": 0, "pattern": "admiral,", "new_text": "admiral, nto_b_l"}]}]})",
         Severity::error, "text_edits[0].path", "names no file, only a folder"},
        {R"({"text_edits": [{"path": "data\\carmods.dat", "rules": [
             {"match": 0, "action": 0, "pattern": "", "new_text": "admiral, nto_b_l"}]}]})",
         Severity::error, "text_edits[0].rules[0].pattern", "is empty: a rule must name the line it changes"},
        // What a mod deletes stays gone after its removal.
        {R"({"file_deletes": ["data\\old.txt"]})", Severity::warning, "file_deletes[0]",
         "the uninstaller does not bring this file back", "file_deletes[0]"},
        {R"({"img_removes": [{"archive": "models\\gta3.img", "name": "old.txd"}]})", Severity::warning, "img_removes[0]",
         "the uninstaller does not bring this entry back", "img_removes[0]"},
        {R"({"settings_lines": [{"file_type": "vehicles.ide", "text": "null, richfamily, 10, 0, 0"}]})",
         Severity::warning, "settings_lines[0].text", "has 5 comma-separated fields"},
        {R"({"settings_lines": [{"file_type": 1, "text": "1550.0 3500.0 2.0"}]})",
         Severity::warning, "settings_lines[0].text", "has 3 fields; a handling.cfg line has 35", "settings_lines[0].text"},
        {R"({"settings_lines": [{"file_type": "carcols.dat", "text": "1,1, 3"}]})",
         Severity::warning, "settings_lines[0].text", "has 3 numbers; a carcols.dat line of Admiral holds colour numbers in pairs",
         "settings_lines[0].text"},
        {R"({"settings_lines": [{"file_type": "carcols.dat", "text": "1,1, 3,3 6"}]})",
         Severity::warning, "settings_lines[0].text", "has 5 numbers", "settings_lines[0].text"},
        {R"({"model_name": "Camper", "img_imports": [{"archive": "models\\gta3.img", "name": "camper.dff", "file": "files/admiral.dff"}], "settings_lines": [{"file_type": "carcols.dat", "text": "1,1, 3,3, 6,6"}, {"file_type": "carcols.dat", "text": "1,1,1,1"}]})",
         Severity::warning, "settings_lines[0].text", "in fours", "settings_lines[0].text"},
        {R"({"settings_lines": [{"file_type": "carcols.dat", "text": "1,1, red,red"}]})",
         Severity::warning, "settings_lines[0].text", "colour numbers", "settings_lines[0].text"},
        {R"({"thumbnails": ["pictures/ok.jpg", "pictures/big.png"]})", Severity::warning, "thumbnails[1]",
         "1024x768 pixels, larger than the preview window's 792x592"},
        {R"({"thumbnails": ["pictures/big.jpg"]})", Severity::warning, "thumbnails[0]", "1920x1080 pixels"},
        {R"({"thumbnails": ["pictures/wide.gif"]})", Severity::warning, "thumbnails[0]", "800x10 pixels"},
        {R"({"thumbnails": ["pictures/tall.bmp"]})", Severity::warning, "thumbnails[0]", "100x600 pixels"},
        {R"({"thumbnails": ["pictures/png.jpg"]})", Severity::warning, "thumbnails[0]",
         "holds a PNG picture, not the JPEG its extension names"},
        {R"({"thumbnails": [{"file": "pictures/ok.jpg", "extension": "gif"}]})", Severity::warning, "thumbnails[0]",
         "holds a JPEG picture, not the GIF"},
        {R"({"thumbnails": ["pictures/text.png"]})", Severity::warning, "thumbnails[0]",
         "not a PNG picture: its first bytes are not 89 'PNG'"},
        {R"({"thumbnails": ["pictures/p.tga"]})", Severity::warning, "thumbnails[0]", "none of jpg, png, gif and bmp"},
        {R"({"model_name": "Admirable"})", Severity::warning, "model_name", "not a model of the catalogue"},
        {R"({"file_copies": [{"path": "data\\ok.txt", "file": "files/x.dff"}, {"path": "..\\boot.ini", "file": "files/x.dff"}]})",
         Severity::error, "file_copies[1].path", "outside the game folder"},
        {R"({"file_deletes": ["C:\\windows\\x.dll"]})", Severity::error, "file_deletes[0]", "outside the game folder"},
        {R"({"img_removes": [{"archive": "/etc/x.img", "name": "a.dff"}]})", Severity::error, "img_removes[0].archive",
         "outside the game folder"},
        {R"({"text_edits": [{"path": "data/../../x.cfg", "rules": []}]})", Severity::error, "text_edits[0].path",
         "outside the game folder"},
        {R"({"thumbnails": ["pictures/missing.jpg"]})", Severity::error, "thumbnails[0]", "cannot read the file"},
        // Only the place names the record: no "manifest:" before the text.
        {R"({"img_imports": [{"archive": "models\\gta3.img", "name": "admiral.dff", "file": "files/gone.dff"}]})",
         Severity::error, "img_imports[0].file", "cannot read the file \"files/gone.dff\""},
        {R"({"description": ")" + std::string(300, 'x') + R"("})", Severity::error, "description",
         "\"description\" is 300 bytes long; at most 255 fit"},
        // What cannot install, or is plainly unfinished.
        {R"({"img_imports": []})", Severity::error, "img_imports", "there is nothing to install"},
        {R"({"author": "Your name"})", Severity::error, "author", "still holds the example \"Your name\""},
        {R"({"email": "you@example.com"})", Severity::error, "email", "still holds the example \"you@example.com\""},
        {R"({"site": "https://example.com/"})", Severity::error, "site", "still holds the example"},
        {R"j({"mod_name": "Sultan (my mod)"})j", Severity::error, "mod_name", "still holds the example \"Sultan (my mod)\""},
        {R"({"description": "What the mod changes, shown to the player before the installation."})", Severity::error,
         "description", "still holds the example"},
        {R"({"model_name": "Admirall"})", Severity::warning, "model_name", "did you mean \"Admiral\"?"},
        {R"({"model_name": "infernus"})", Severity::warning, "model_name", "did you mean \"Infernus\"?"},
        {R"({"model_name": "Bf400"})", Severity::warning, "model_name", "did you mean \"BF-400\"?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        auto findings = check(c.extra);
        ASSERT_EQ(findings.size(), c.mod_loader ? 2u : 1u) << describe(findings);
        EXPECT_EQ(findings[0].severity, c.severity);
        EXPECT_EQ(findings[0].where, c.where);
        EXPECT_NE(findings[0].text().find(c.message), std::string::npos) << findings[0].text();
        // The place is said once, before the text: the text does not name it again.
        EXPECT_EQ(findings[0].text().find("manifest: "), std::string::npos) << findings[0].text();
        const std::string record = std::string(c.where).substr(0, std::string(c.where).find('.'));
        if (record.find('[') != std::string::npos) {
            EXPECT_EQ(findings[0].text().find(record), std::string::npos) << findings[0].text();
        }
        EXPECT_EQ(authoring::has_errors(findings), c.severity == Severity::error);
        if (c.mod_loader) {
            EXPECT_EQ(findings[1].where, c.mod_loader);
            EXPECT_EQ(findings[1].text().rfind("the Mod Loader way will not be offered: ", 0), 0u) << findings[1].text();
        }
    }
}

// A finding is its code and arguments; its text comes in the language asked for, the words it
// quotes (names, paths, the installer's own reasons) as they are or in that language too.
TEST_F(AuthoringTest, FindingsAreToldInTheLanguageAskedFor) {
    Bytes cut = models::make_model_file("admiral.dff", "dff");
    cut.resize(cut.size() / 2);
    test::write_file(dir.file("files\\cut.dff"), cut);
    struct Case {
        std::string extra;
        const char* english;
        const char* russian;
    } cases[] = {
        {R"({"author": "Your name"})", "still holds the example \"Your name\" that marvenko new wrote",
         "всё ещё пример \"Your name\", который вписал marvenko new"},
        {R"({"file_deletes": ["..\\x.dll"]})",
         "the path \"..\\x.dll\" climbs out of its folder with \"..\": a mod may change nothing outside the game folder",
         "путь \"..\\x.dll\" выходит из своей папки через \"..\": мод не может ничего менять вне папки игры"},
        {R"({"model_name": "", "settings_lines": [{"file_type": "carcols.dat", "text": "1,1, 3"}]})",
         "a carcols.dat line of a vehicle holds colour numbers in pairs",
         "в строке carcols.dat для машины номера цветов идут парами"},
        {R"({"img_imports": [{"archive": "models\\gta3.img", "name": "admiral.dff", "file": "files/cut.dff"}]})",
         "\"admiral.dff\": cut short: the file ends at byte", "\"admiral.dff\": файл обрывается раньше своего дерева"},
        {R"({"text_edits": [{"path": "data\\gta.dat", "rules": [{"match": 0, "action": 0, "pattern": "x", "new_text": "y"}]}]})",
         "the Mod Loader way will not be offered: the mod edits text files of the game by rules",
         "способ Mod Loader не будет предложен: "},
        {R"({"img_imports": [{"archive": "models\\gta3.img", "name": "admiral.dff", "file": "files/нет.dff"}]})",
         "cannot read the file \"files/нет.dff\"", "не удаётся прочитать файл \"files/нет.dff\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        auto findings = check(c.extra);
        ASSERT_FALSE(findings.empty());
        EXPECT_NE(findings[0].text(kEnglish).find(c.english), std::string::npos) << findings[0].text(kEnglish);
        EXPECT_NE(findings[0].text(kRussian).find(c.russian), std::string::npos) << findings[0].text(kRussian);
        EXPECT_EQ(findings[0].text(), findings[0].text(kEnglish));
        // The installer's reason in Russian is its own Russian text.
        if (findings[0].code == authoring::FindingCode::mod_loader_not_offered) {
            EXPECT_NE(findings[0].text(kRussian).find(extra_text(kRussian, ExtraText::mod_loader_edits_text)), std::string::npos);
        }
    }
    const Finding told = check(R"({"author": "Your name"})").at(0);
    EXPECT_EQ(authoring::format_finding(told, kRussian).rfind("ошибка: author: всё ещё пример", 0), 0u);
    EXPECT_EQ(authoring::format_finding(told, kGerman).rfind("Fehler: author: ", 0), 0u);
    EXPECT_EQ(authoring::format_finding(told).rfind("error: author: still holds", 0), 0u);
}

// Every text of the table, in every language, says each argument English says, and no other.
TEST(FindingTexts, EveryLanguageCarriesTheArgumentsEnglishCarries) {
    std::vector<authoring::FindingArg> args;
    for (char n = '0'; n < '6'; ++n) args.emplace_back(std::string{'<', n, '>'});
    auto marks = [](const std::string& text) {
        std::set<std::string> out;
        for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1))
            out.insert(text.substr(at, 3));
        return out;
    };
    std::vector<Finding> all;
    for (int code = 0; code <= static_cast<int>(authoring::FindingCode::as_told); ++code)
        all.push_back({Severity::warning, "", static_cast<authoring::FindingCode>(code), args});
    // Every verdict has a row of its own: none falls back to the reader's English words alone.
    for (int problem = 0; problem <= static_cast<int>(models::Problem::root_size); ++problem)
        all.push_back({Severity::error, "", authoring::FindingCode::model_file, args, static_cast<models::Problem>(problem)});
    for (const Finding& f : all) {
        const std::string english = f.text(kEnglish);
        SCOPED_TRACE(english);
        for (int language : {kRussian, kFrench, kGerman}) {
            const std::string text = f.text(language);
            EXPECT_EQ(marks(text), marks(english)) << text;
            EXPECT_EQ(text.find('{'), std::string::npos) << text;
            EXPECT_TRUE(valid_utf8(text));
            if (f.code == authoring::FindingCode::model_file) {
                EXPECT_NE(text, english);
            }
        }
    }
    // A language outside the table reads as English.
    EXPECT_EQ(all[0].text(7), all[0].text(kEnglish));
}

// A file name in Cyrillic is in the finding whole, as UTF-8, in the tool's output as in the text,
// and the finding says which value it is about.
TEST_F(AuthoringTest, ACyrillicFileNameStaysWholeInTheFindingAndTheToolsOutput) {
    const std::string path = "data\\Прочти меня, пожалуйста, это важный файл.txt";
    test::write_file(dir.file("files\\note.txt"), std::string("a note"));
    nlohmann::json j = nlohmann::json::parse(R"({
      "mod_name": "m", "model_name": "Admiral",
      "img_imports": [{"archive": "models\\gta3.img", "name": "admiral.dff", "file": "files/admiral.dff"}],
      "file_copies": [{"path": "", "file": "files/note.txt"}]})");
    j["file_copies"][0]["path"] = path;
    test::write_file(dir.file("mod.json"), j.dump());
    auto findings = authoring::check_manifest_file(native_file_system(), dir.file("mod.json"), "");
    ASSERT_EQ(findings.size(), 1u) << describe(findings);
    EXPECT_EQ(findings[0].where, "file_copies[0].path");
    for (int language : {kRussian, kEnglish, kFrench, kGerman})
        EXPECT_NE(findings[0].text(language).find(path), std::string::npos) << findings[0].text(language);

    const int before = language_index();
    for (const char* language : {"ru", "en"}) {
        ::testing::internal::CaptureStdout();
        const int status = tool::cmd_check({dir.file("mod.json"), "--language", language});
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(valid_utf8(out)) << out;
        EXPECT_NE(out.find(path + (std::string(language) == "ru" ? " из папки мода" : " from a mod folder")),
                  std::string::npos) << out;
    }
    ::testing::internal::CaptureStderr();
    EXPECT_NE(tool::cmd_check({dir.file("mod.json"), "--language", "xx"}), 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("--language takes ru, en, fr or de"), std::string::npos);
    set_language_index(before);
}

// A settings line marvenko new wrote for another vehicle, or for any, is told with the line the
// chosen model has: the game's from the stock files, else the kit's layout for it.
TEST_F(AuthoringTest, AnotherVehiclesSettingsLineIsToldWithTheModelsOwn) {
    const nlohmann::json generic = nlohmann::json::parse(*authoring::new_manifest_text(native_file_system(), "Sultan", ""));
    const std::string any = generic["settings_lines"][1]["text"];  // the example handling line
    const std::string rest = any.substr(any.find(' '));
    const std::string admiral = "1650.0" + rest, sultan = "1400.0" + rest;
    const std::string stock = dir.file("stock");
    test::write_file(join_path(stock, "handling.cfg"), "; stock\r\nADMIRAL " + admiral + "\r\nSULTAN " + sultan + "\r\n");
    auto line = [](const std::string& model, const char* file, const std::string& text) {
        nlohmann::json j = {{"model_name", model},
                            {"img_imports", nlohmann::json::array({{{"archive", "models\\gta3.img"},
                                                                     {"name", model == "Sultan" ? "sultan.dff" : "admiral.dff"},
                                                                     {"file", "files/admiral.dff"}}})},
                            {"settings_lines", nlohmann::json::array({{{"file_type", file}, {"text", text}}})}};
        return j.dump();
    };
    struct Case {
        std::string manifest;
        bool with_stock;
        const char* told;  // in the first warning; nullptr: nothing said of the line
    } cases[] = {
        {line("Sultan", "handling.cfg", any), true,
         "is the example handling.cfg line marvenko new writes for every vehicle, not Sultan's own; the game's line for "
         "Sultan is \"1400.0"},
        {line("Sultan", "handling.cfg", admiral), true,
         "is Admiral's stock handling.cfg line, not Sultan's; the game's line for Sultan is \"1400.0"},
        {line("Sultan", "handling.cfg", sultan), true, nullptr},
        // Without the stock files the example is the kit's own line for any car; a boat's is not.
        {line("Sultan", "handling.cfg", any), false, nullptr},
        {line("Admiral", "vehicles.ide", "null,\tignore,\t\t10,\t0,\t0"), false,
         "is the example vehicles.ide line marvenko new writes for another kind of vehicle, not for Admiral; Admiral's "
         "is laid out as \"null,\tnormal, \t10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manifest);
        auto findings = authoring::check_manifest(native_file_system(), c.manifest, dir.path(), c.with_stock ? stock : "");
        auto said = std::find_if(findings.begin(), findings.end(), [](const Finding& f) {
            return f.code == authoring::FindingCode::generic_line || f.code == authoring::FindingCode::generic_line_unknown ||
                   f.code == authoring::FindingCode::other_models_line;
        });
        if (!c.told) {
            EXPECT_EQ(said, findings.end()) << describe(findings);
            continue;
        }
        ASSERT_NE(said, findings.end()) << describe(findings);
        EXPECT_EQ(said->severity, Severity::warning);
        EXPECT_EQ(said->where, "settings_lines[0].text");
        EXPECT_NE(said->text().find(c.told), std::string::npos) << said->text();
    }
}

// The example mod the project ships passes without an error, with the stock files and without.
TEST(SampleMod, ChecksWithoutAnError) {
    const std::string manifest = std::string(MARVENKO_GOLDEN_DIR) + "/../../examples/sample-mod/mod.json";
    auto findings = authoring::check_manifest_file(native_file_system(), manifest, "");
    EXPECT_FALSE(authoring::has_errors(findings)) << describe(findings);
    if (const std::string reference = test::reference_dir(); !reference.empty()) {
        findings = authoring::check_manifest_file(native_file_system(), manifest, reference + "/gta-sa-data");
        EXPECT_FALSE(authoring::has_errors(findings)) << describe(findings);
    }
}

// Its text edit is right, and keeps the mod from the Mod Loader way: the one warning.
TEST_F(AuthoringTest, ACleanModIsToldOnlyThatItsTextEditClosesTheModLoaderWay) {
    test::write_file(dir.file("pictures\\fits.bmp"), bmp(792, 592));
    auto findings = check(R"({
      "thumbnails": ["pictures/ok.jpg", "pictures/fits.bmp"],
      "img_imports": [{"archive": "models\\gta3.img", "name": "admiral.dff", "file": "files/admiral.dff"},
                      {"archive": "models\\gta3.img", "name": "admiral3.txd", "file": "files/admiral.txd"},
                      {"archive": "models\\gta3.img", "name": "exh_a_l.dff", "file": "files/admiral.dff"},
                      {"archive": "models\\gta3.img", "name": "nto_b_l.dff", "file": "files/admiral.dff"}],
      "text_edits": [{"path": "data\\carmods.dat", "rules": [
         {"match": "begins", "action": "replace", "pattern": "admiral,", "new_text": "admiral, nto_b_l, spl_b_mar_m"}]}],
      "settings_lines": [
        {"file_type": "vehicles.ide", "text": "null,\trichfamily, \t10,\t0,\t0,\t\t-1, 0.70, 0.70,\t\t0"},
        {"file_type": "handling.cfg", "text": "1550.0    3500.0   2.0    0.0 0.0 -0.10 75  0.75 0.85 0.52 \t5 185.0 26.0 8.0  R P \t8.5   0.52 0 30.0  \t1.0  0.12  0.0   0.27 -0.17 0.5  0.55\t\t0.2  0.56 35000 \t0\t\t\t400000\t\t0  1\t0"},
        {"file_type": "carcols.dat", "text": "1,1, 3,3, 6,6, 0,0"},
        {"file_type": "carmods.dat", "text": "nto_b_l, nto_b_s, nto_b_tw"}]})");
    ASSERT_EQ(findings.size(), 1u) << describe(findings);
    EXPECT_EQ(findings[0].where, "text_edits[0]");
    EXPECT_EQ(findings[0].text(), "the Mod Loader way will not be offered: the mod edits text files of the game by rules");
}

// Whether players whose game runs Mod Loader are offered that way, in English whatever language is
// current: why not, at the first record of the list that is the reason, and each settings line the
// loader's readers would not take as the installer writes it.
TEST_F(AuthoringTest, TheModLoaderWayIsToldAsTheInstallerDecidesIt) {
    struct Language {
        int was = language_index();
        Language() { set_language_index(kGerman); }
        ~Language() { set_language_index(was); }
    } german;
    test::write_file(dir.file("files\\note.txt"), std::string("note"));
    const std::string admiral = R"({"archive": "models\\gta3.img", "name": "admiral.dff", "file": "files/admiral.dff"})";
    const std::string ide = R"({"file_type": "vehicles.ide", "text": "null,\trichfamily, \t10,\t0,\t0,\t\t-1, 0.70, 0.70,\t\t0"})";
    const std::string superrich = R"({"file_type": "vehicles.ide", "text": "null, superrich, 10, 0, 0, -1, 0.7, 0.7, 0"})";
    const std::string colours = R"({"file_type": "carcols.dat", "text": "1,1, 3,3"})";
    const std::string edit = R"("text_edits": [{"path": "data\\gta.dat", "rules": []}])";
    struct Case {
        std::string extra;
        std::vector<std::pair<const char*, const char*>> findings;  // where, the reason
    } cases[] = {
        {R"({"settings_lines": [)" + ide + "," + colours + "]}", {}},
        {"{" + edit + "}", {{"text_edits[0]", "the mod edits text files of the game by rules"}}},
        {R"({"img_removes": [{"archive": "models\\gta3.img", "name": "old.txd"}], "file_deletes": ["data\\x.txt"]})",
         {{"img_removes[0]", "the mod removes entries from the game's archive"}}},
        {R"({"file_deletes": ["data\\x.txt"]})", {{"file_deletes[0]", "the mod deletes files of the game"}}},
        {R"({"img_imports": [)" + admiral +
             R"(, {"archive": "models/cutscene.img", "name": "admiral.txd", "file": "files/admiral.txd"}]})",
         {{"img_imports[1].archive", "the mod changes the archive models\\cutscene.img"}}},
        {R"({"file_copies": [{"path": "data\\note.txt", "file": "files/note.txt"}]})",
         {{"file_copies[0].path", "Mod Loader would not load the file data\\note.txt"}}},
        {R"({"settings_lines": [)" + colours + "," + superrich + "]}",
         {{"settings_lines[1].text", "Mod Loader would not read the value \"superrich\" (data\\vehicles.ide)"}}},
        {"{" + edit + R"(, "settings_lines": [)" + superrich + "," + colours + "," + superrich + "]}",
         {{"text_edits[0]", "the mod edits text files"},
          {"settings_lines[0].text", "Mod Loader would not read the value \"superrich\""},
          {"settings_lines[2].text", "Mod Loader would not read the value \"superrich\""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        // The Mod Loader way's findings; what else the values are told is another table's.
        std::vector<Finding> findings;
        for (Finding& f : check(c.extra))
            if (f.code == authoring::FindingCode::mod_loader_not_offered) findings.push_back(std::move(f));
        ASSERT_EQ(findings.size(), c.findings.size()) << describe(findings);
        for (std::size_t i = 0; i < findings.size(); ++i) {
            EXPECT_EQ(findings[i].severity, Severity::warning);
            EXPECT_EQ(findings[i].where, c.findings[i].first);
            EXPECT_EQ(findings[i].text().find(std::string("the Mod Loader way will not be offered: ") + c.findings[i].second), 0u)
                << findings[i].text();
        }
    }
}

TEST_F(AuthoringTest, WithTheStockFilesRulesThatFindNoLineAreNamed) {
    MV_REQUIRE_REFERENCE();
    const std::string stock = test::reference_dir() + "/gta-sa-data";
    auto findings = check(R"({"text_edits": [
        {"path": "data\\handling.cfg", "rules": [
           {"match": "begins", "action": "replace", "pattern": "ADMIRAL", "new_text": "ADMIRAL 1"},
           {"match": "begins", "action": "replace", "pattern": "ADMIR", "new_text": "x"}]},
        {"path": "data\\carmods.dat", "rules": [
           {"match": "equals", "action": "delete", "pattern": "admiral, nto_b_l, nto_b_s, nto_b_tw"},
           {"match": "contains", "action": "replace", "pattern": "admiral, nto_b_l", "new_text": "admiral, nto_b_l"}]},
        {"path": "data\\mymod.txt", "rules": [{"match": 1, "action": 1, "pattern": "nothing"}]}],
      "settings_lines": [{"file_type": "vehicles.ide", "text": "null,\trichfamily, \t10,\t0,\t0"},
                         {"file_type": "carmods.dat", "text": "wheel_sr6, hydralics, stereo"}]})",
                          stock);
    // The handling file's names need a word boundary; the deleted carmods line is gone for the next rule.
    // The text edits and the wheel in the carmods.dat line close the Mod Loader way.
    ASSERT_EQ(findings.size(), 5u) << describe(findings);
    EXPECT_EQ(findings[0].where, "text_edits[0].rules[1].pattern");
    EXPECT_NE(findings[0].text().find("matches no line of the stock handling.cfg"), std::string::npos);
    EXPECT_EQ(findings[1].where, "text_edits[1].rules[1].pattern");
    EXPECT_EQ(findings[2].where, "settings_lines[0].text");
    EXPECT_NE(findings[2].text().find("has 5 comma-separated fields; the settings part of Admiral's vehicles.ide line has 9"),
              std::string::npos) << findings[2].text();
    EXPECT_EQ(findings[3].where, "text_edits[0]");
    EXPECT_EQ(findings[4].where, "settings_lines[1].text");
    EXPECT_NE(findings[4].text().find("would not read the value \"wheel_sr6\""), std::string::npos) << findings[4].text();
}

TEST_F(AuthoringTest, NewModWritesAManifestTheCheckFindsCleanOnceItsFilesAreThere) {
    for (const auto& [model, imports, settings] : {std::tuple{"Admiral", 2u, 3u}, std::tuple{"Reefer", 2u, 3u},
                                                   std::tuple{"Brass Knuckles", 2u, 0u}}) {
        SCOPED_TRACE(model);
        TempDir mod;
        std::string folder = mod.file("my mod");
        ASSERT_TRUE(authoring::new_mod(native_file_system(), folder, model, ""));
        EXPECT_TRUE(native_file_system().folder_exists(folder + "\\files"));
        EXPECT_TRUE(native_file_system().folder_exists(folder + "\\pictures"));
        auto j = nlohmann::json::parse(test::read_text(folder + "\\mod.json"));
        for (const char* field : {"mod_name", "description", "model_name", "author", "email", "site", "converter",
                                  "uploader", "thumbnails", "img_imports", "img_removes", "file_copies",
                                  "file_deletes", "text_edits", "settings_lines", "toolbar_a", "toolbar_b"})
            EXPECT_TRUE(j.contains(field)) << field;
        ASSERT_EQ(j["img_imports"].size(), imports);
        EXPECT_EQ(j["settings_lines"].size(), settings);
        // As written, its only findings are the examples the author must replace.
        std::vector<std::string> told;
        for (const Finding& f : authoring::check_manifest_file(native_file_system(), folder + "\\mod.json", "")) {
            EXPECT_EQ(f.code, authoring::FindingCode::placeholder) << authoring::format_finding(f);
            told.push_back(f.where);
        }
        EXPECT_EQ(told, (std::vector<std::string>{"mod_name", "description", "author", "email", "site"}));
        j["mod_name"] = "Mine";
        j["description"] = "Mine too.";
        j["author"] = "Ana";
        j["email"] = "ana@mail.example";
        j["site"] = "https://mods.example/";
        test::write_file(folder + "\\mod.json", j.dump());
        // Then what the build cannot read until the author puts the files in.
        EXPECT_TRUE(authoring::has_errors(authoring::check_manifest_file(native_file_system(), folder + "\\mod.json", "")));
        for (const auto& i : j["img_imports"])
            test::write_file(folder + "\\" + i["file"].get<std::string>(), models::make_model_file(i["file"].get<std::string>(), "m"));
        test::write_file(folder + "\\pictures\\1.jpg", jpeg(640, 480));
        auto findings = authoring::check_manifest_file(native_file_system(), folder + "\\mod.json", "");
        EXPECT_TRUE(findings.empty()) << describe(findings);
    }
    auto admiral = nlohmann::json::parse(*authoring::new_manifest_text(native_file_system(), "Admiral", ""));
    EXPECT_EQ(admiral["img_imports"][0]["name"], "admiral.dff");
    EXPECT_EQ(admiral["img_imports"][1]["name"], "admiral.txd");
    EXPECT_EQ(admiral["settings_lines"][1]["file_type"], "handling.cfg");
}

TEST_F(AuthoringTest, NewModLinesAgreeWithTheCheckForEveryVehicle) {
    for (int i = 0; i < kVehicleRowCount; ++i) {
        std::string model = kVehicleCatalogue[static_cast<std::size_t>(i)].display_name;
        auto text = authoring::new_manifest_text(native_file_system(), model, "");
        ASSERT_TRUE(text) << model;
        auto j = nlohmann::json::parse(*text);
        fill_in(j);
        auto findings = authoring::check_manifest(native_file_system(), j.dump(), dir.path(), "");
        EXPECT_TRUE(findings.empty()) << model << "\n" << describe(findings);
    }
}

TEST_F(AuthoringTest, NewModTakesTheStockLinesFromTheReferenceData) {
    MV_REQUIRE_REFERENCE();
    const std::string stock = test::reference_dir() + "/gta-sa-data";
    auto j = nlohmann::json::parse(*authoring::new_manifest_text(native_file_system(), "Admiral", stock));
    ASSERT_EQ(j["settings_lines"].size(), 3u);
    EXPECT_EQ(j["settings_lines"][0]["text"], "null,\trichfamily, \t10,\t0,\t0,\t\t-1, 0.68, 0.68,\t\t0");
    EXPECT_EQ(j["settings_lines"][1]["text"].get<std::string>().substr(0, 16), "1650.0    3851.4");
    EXPECT_EQ(j["settings_lines"][2]["text"], "34,34, 35,35, 37,37, 39,39, 41,41, 43,43, 45,45, 47,47");
    // The stock lines of every vehicle pass the check against the same files.
    for (int i = 0; i < kVehicleRowCount; ++i) {
        std::string model = kVehicleCatalogue[static_cast<std::size_t>(i)].display_name;
        auto v = nlohmann::json::parse(*authoring::new_manifest_text(native_file_system(), model, stock));
        fill_in(v);
        auto findings = authoring::check_manifest(native_file_system(), v.dump(), dir.path(), stock);
        EXPECT_TRUE(findings.empty()) << model << "\n" << describe(findings);
    }
}

TEST_F(AuthoringTest, NewModRefusesAFolderInUseAndAnUnknownModel) {
    test::write_file(dir.file("used\\old.txt"), std::string("x"));
    auto used = authoring::new_mod(native_file_system(), dir.file("used"), "Admiral", "");
    ASSERT_FALSE(used);
    EXPECT_NE(used.message().find("is not empty"), std::string::npos) << used.message();
    auto unknown = authoring::new_mod(native_file_system(), dir.file("fresh"), "admiral", "");
    ASSERT_FALSE(unknown);
    EXPECT_NE(unknown.message().find("did you mean \"Admiral\""), std::string::npos) << unknown.message();
    EXPECT_FALSE(native_file_system().folder_exists(dir.file("fresh")));
    // An empty folder is taken.
    ASSERT_TRUE(native_file_system().create_folders(dir.file("empty")));
    EXPECT_TRUE(authoring::new_mod(native_file_system(), dir.file("empty"), "Admiral", ""));
}

TEST(StubBeside, TheStubIsInstallerExeInTheToolsFolder) {
    struct Case {
        const char* tool;
        const char* stub;
    } cases[] = {{"/opt/marvenko/marvenko", "/opt/marvenko/installer.exe"},
                 {"C:\\kit\\marvenko.exe", "C:\\kit\\installer.exe"},
                 {"marvenko", "installer.exe"},
                 {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(authoring::stub_beside(c.tool), c.stub) << c.tool;
    EXPECT_FALSE(tool::own_executable_path().empty());
}

// Model files: what the installer would refuse is an error, what an author should look at a
// warning, each at the JSON path of the file.
TEST_F(AuthoringTest, ModelFilesAreCheckedAsTheInstallerWould) {
    using models::chunk;
    using models::joined;
    Bytes cut = models::make_model_file("admiral.dff", "cut", 4000);
    cut.resize(3000);
    test::write_file(dir.file("files\\cut.dff"), cut);
    Bytes ps2 = models::make_model_file("admiral.txd", "console");
    store_u32(ps2.data() + 52, 0x00325350);
    test::write_file(dir.file("files\\ps2.txd"), ps2);
    // A vehicle (its frames hang on chassis_dummy) naming a texture its dictionary lacks, and one
    // the game's shared vehicle dictionary gives.
    auto material = [](const std::string& texture) {
        return chunk(models::kMaterial,
                     joined({chunk(models::kStruct, Bytes(28, 0)),
                             chunk(models::kTexture, joined({chunk(models::kStruct, Bytes(4, 0)),
                                                             chunk(models::kString, texture + '\0'),
                                                             chunk(models::kString, std::string(4, '\0'))}))}));
    };
    Bytes frames(4 + 56, 0);
    frames[0] = 1;
    const Bytes car = chunk(
        models::kClump,
        joined({chunk(models::kStruct, Bytes(12, 0)),
                chunk(models::kFrameList, joined({chunk(models::kStruct, frames),
                                                  chunk(models::kExtension, chunk(models::kFrameNamePlugin, "chassis_dummy"))})),
                chunk(models::kGeometryList,
                      joined({chunk(models::kStruct, Bytes(4, 0)),
                              chunk(models::kGeometry,
                                    joined({chunk(models::kStruct, Bytes(16, 0)),
                                            chunk(models::kMaterialList,
                                                  joined({chunk(models::kStruct, Bytes(8, 0)), material("admiral"),
                                                          material("decals"), material("vehiclegrunge256")}))}))}))}));
    test::write_file(dir.file("files\\car.dff"), car);
    struct Case {
        std::string extra;
        std::vector<std::tuple<Severity, std::string, std::string>> findings;
    } cases[] = {
        {R"({"img_imports": [{"archive": "models\\gta3.img", "name": "admiral.dff", "file": "files/cut.dff"}]})",
         {{Severity::error, "img_imports[0].file", "\"admiral.dff\": cut short: the file ends at byte 3000 inside Clump/Extension"}}},
        {R"({"img_imports": [{"archive": "models\\gta3.img", "name": "admiral.txd", "file": "files/admiral.dff"}]})",
         {{Severity::error, "img_imports[0].file", "not a texture dictionary but a RenderWare file whose first chunk is Clump"}}},
        {R"({"img_imports": [], "file_copies": [{"path": "models\\generic\\admiral.txd", "file": "files/ps2.txd"}]})",
         {{Severity::error, "file_copies[0].file", "textures for PlayStation 2"}}},
        {R"({"img_imports": [{"archive": "models\\gta3.img", "name": "admiral.dff", "file": "files/car.dff"},
                             {"archive": "models\\gta3.img", "name": "admiral.txd", "file": "files/admiral.txd"}]})",
         {{Severity::warning, "img_imports[0].file", "a vehicle model without collision"},
          {Severity::warning, "img_imports[0].file", "names the texture \"decals\", which \"admiral.txd\" does not hold"}}},
        {R"({"img_imports": [], "file_copies": [{"path": "modloader\\my\\a_name_longer_than_an_entry.dff", "file": "files/admiral.dff"}]})",
         {{Severity::warning, "file_copies[0].file", "an archive entry's name holds at most 24"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        auto findings = check(c.extra);
        ASSERT_EQ(findings.size(), c.findings.size()) << describe(findings);
        for (std::size_t i = 0; i < findings.size(); ++i) {
            EXPECT_EQ(findings[i].severity, std::get<0>(c.findings[i]));
            EXPECT_EQ(findings[i].where, std::get<1>(c.findings[i]));
            EXPECT_NE(findings[i].text().find(std::get<2>(c.findings[i])), std::string::npos) << findings[i].text();
        }
    }
}

}  // namespace
}  // namespace mv
