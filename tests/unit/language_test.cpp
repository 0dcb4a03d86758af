#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <string>
#include <string_view>

#include "base/codepage.h"
#include "base/sha256.h"
#include "base/site.h"
#include "language/language.h"
#include "language/studio_texts.h"

namespace mv {
namespace {

// The current language is process-wide: every test puts back the one it found.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = language_index(); }
    void TearDown() override { ASSERT_TRUE(set_language_index(saved_)); }

private:
    int saved_ = 0;
};

// Taken before main runs, so that no test that changes the language can hide the initial value.
const int g_language_at_start = language_index();

// The table serves UTF-8; these are the bytes a file that takes the texts in Windows-1251 (the
// manual installation's ReadMe) receives.
std::string written(int language, int n) { return utf8_to_cp1251(lang_text(language, n)); }
std::string written_current(int n) { return utf8_to_cp1251(lang_text(n)); }

struct Sample {
    int n;
    const char* bytes[kLanguageCount];  // Russian, English, French, German, as Windows-1251
};

// Written as Windows-1251 bytes so that a conversion fault cannot hide behind the same conversion.
// The rows pick the texts whose details are easy to lose: a bare \n (Russian 11), the typographic
// apostrophe 0x92 (French) and opening quote 0x93 (German 46), yo 0xB8 (Russian 48), a doubled
// blank (French 35), leading and trailing blanks, escaped quotes, and the slips kept on purpose.
const Sample kSamples[] = {
        {0, {
            "\xC7\xE0\xEC\xE5\xED\xFF\xE5\xF2:",
            "Replaces:",
            "Remplace:",
            "Ersetzt:"}},
        {11, {
            "\xC2\xFB\xE1\xF0\xE0\xED\xED\xE0\xFF \xEF\xE0\xEF\xEA\xE0 \xED\xE5 "
            "\xF1\xEE\xE4\xE5\xF0\xE6\xE8\xF2 \xE8\xE3\xF0\xF3 GTA San Andreas!\n"
            "\xD3\xE1\xE5\xE4\xE8\xF2\xE5\xF1\xFC \xE2 \xF2\xEE\xEC, \xF7\xF2\xEE \xEF\xF3\xF2\xFC "
            "\xF3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE8 \xE2\xE5\xF0\xED\xFB\xE9.",
            "The selected folder does not contain GTA San Andreas game!\r\nMake sure the installation path "
            "is correct.",
            "Le dossier choisi ne contient pas le jeu GTA San Andreas!\r\nVerifier le chemin d\x92" "acces.",
            "Der ausgewaehlte Ordner enthaelt kein GTA San Andreas Spiel\r\nStellen Sie sicher, dass der "
            "Installationspfad korrekt ist."}},
        {13, {
            "\xD3\xE4\xE0\xEB\xE5\xED\xE8\xE5 \xF3\xF1\xEF\xE5\xF8\xED\xEE "
            "\xE7\xE0\xE2\xE5\xF0\xF8\xE5\xED\xEE! \xD3\xE4\xE0\xF7\xED\xEE\xE9 \xE8\xE3\xF0\xFB!",
            "Removal successfully completed! Enjoy the game!",
            "La suppression a ete correctement effectuee! Bon jeu!",
            "Entfernung erfolgreich abgeschlossen! Geniessen Sie das Speil!"}},
        {31, {
            "\xD2\xE8\xEF \xF3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE8:",
            "Type of installation",
            "Type d\x92installation:",
            "Art der Installation:"}},
        {35, {
            "\xD1 \xEF\xEE\xEC\xEE\xF9\xFC\xFE \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB IMGTool 2.0 "
            "\xE8\xEB\xE8 Crazy IMG Editor \xE8\xEC\xEF\xEE\xF0\xF2\xE8\xF0\xF3\xE9\xF2\xE5 "
            "\xF4\xE0\xE9\xEB\xFB \xE8\xE7 \xEF\xE0\xEF\xEA\xE8 "
            "\"\xC8\xEC\xEF\xEE\xF0\xF2\xE8\xF0\xEE\xE2\xE0\xF2\xFC \xE2 IMG\"\r\n\xF4\xE0\xE9\xEB(\xFB) ",
            "Import files from the folder \"Import into IMG\" with the program IMGTool 2.0 or Crazy IMG "
            "Editor\r\nfile(s) ",
            "A l\x92" "aide de l\x92outil  IMGTool 2.0 ou Crazy IMG Editor importer les fichier depuis le "
            "dossier \"Importer dans IMG\"\r\nfichier(s) ",
            "Mit dem Programm IMGTool 2.0 oder Crazy IMG Editor importieren Sie von Dateien aus einem "
            "Ordner \"Import in IMG\"\r\nDatei(en) "}},
        {36, {
            "\xF4\xE0\xE9\xEB(\xFB) ",
            "file(s) ",
            "fichier(s) ",
            "Datei(en) "}},
        {46, {
            "\xF1\xEE\xE4\xE5\xF0\xE6\xE8\xF2:\r\n",
            "contains:\r\n",
            "contient:\r\n",
            "\x93" "enthaelt:\r\n"}},
        {47, {
            " \xE8 ",
            " and ",
            " et ",
            " und "}},
        {48, {
            "\xE7\xE0\xEC\xE5\xED\xE8\xF2\xE5 \xE5\xB8 \xED\xE0:\r\n",
            "replace it with:\r\n",
            "la remplacer:\r\n",
            "ersetzen Sie sie mit:\r\n"}},
        {52, {
            "\r\ne-mail \xE0\xE2\xF2\xEE\xF0\xE0: ",
            "\r\nauthor`s e-mail: ",
            "\r\ne-mail de l\x92" "auteur: ",
            "\r\ne-mail des Autors: "}},
        {64, {
            "\xC8\xEC\xEF\xEE\xF0\xF2 \xF4\xE0\xE9\xEB\xEE\xE2 \xE2 \xE8\xE3\xF0\xEE\xE2\xEE\xE9 "
            "\xE0\xF0\xF5\xE8\xE2... ",
            "Importing files into the game archive... ",
            "Import des fichiers dans l\x92" "archive du jeu... ",
            "Importieren von Dateien in das Spiel-Archiv... "}},
        {70, {
            "\xD3\xE4\xE0\xEB\xE5\xED\xE8\xE5 \xF4\xE0\xE9\xEB\xEE\xE2 \xE8\xE7 \xEF\xE0\xEF\xEA\xE8 \xF1 "
            "\xE8\xE3\xF0\xEE\xE9... ",
            "Deleting files from the game folder... ",
            " Suppression des fichiers du dossier du jeu... ",
            "Loeschen von Dateien aus dem Spiel-Ordner... "}},
};

TEST_F(LanguageTest, SampleTextsHaveTheirExactBytesInEveryLanguage) {
    for (const Sample& s : kSamples) {
        for (int lang = 0; lang < kLanguageCount; ++lang) {
            EXPECT_EQ(written(lang, s.n), std::string(s.bytes[lang])) << "text " << s.n << ", language " << lang;
            // Served in UTF-8: decoding the expected bytes gives the text itself.
            EXPECT_EQ(lang_text(lang, s.n), cp1251_to_utf8(s.bytes[lang])) << "text " << s.n << ", language " << lang;
            ASSERT_TRUE(set_language_index(lang));
            EXPECT_EQ(written_current(s.n), s.bytes[lang]) << "text " << s.n << ", current language " << lang;
        }
    }
}

// Every text but the two that carry the site address, each followed by its NUL, in text order.
// The digests pin all 276 of them byte for byte; the sample table above says which one broke.
TEST_F(LanguageTest, WholeTableMatchesItsFingerprintPerLanguage) {
    const char* expected[kLanguageCount] = {
        "9f52bd337bb34b4254a5167d12325431dcae7690bd8c18153942c9d44020cfa0",
        "a5b2e5b545b628f422782f6fc43688b66434690e183f4fcfb8f210e0c088e110",
        "d4c157edf2b9806b3a483f498f96d1de33c09146751b45e85a1836995b2a3e41",
        "36b9bcad8ede8870ee7a04e91bfd35b209fdd1a5d7d88ff32849698e8f9d7b92",
    };
    for (int lang = 0; lang < kLanguageCount; ++lang) {
        Sha256 h;
        for (int n = 0; n < kLanguageTextCount; ++n) {
            if (n == 16 || n == 38) continue;
            const std::string t = written(lang, n);
            h.update(t.c_str(), t.size() + 1);
        }
        EXPECT_EQ(h.hex_digest(), expected[lang]) << "language " << lang;
    }
}

TEST_F(LanguageTest, SitePagesFollowTheSiteAddress) {
    const std::string site(site_address());
    EXPECT_EQ(lang_text(kRussian, 16), site + "toolbar.html");
    for (int lang : {kEnglish, kFrench, kGerman}) EXPECT_EQ(lang_text(lang, 16), site + "toolbar_en.html");

    const std::string imgtool = site + "gta-san-andreas/sa-progs/81-imgtool-20.html";
    const std::string editor = site + "gta-san-andreas/sa-progs/3884-gta-sa-crazy-img-editor.html";
    EXPECT_EQ(written(kRussian, 38),
              "\r\nIMGTool 2.0 \xC2\xFB \xEC\xEE\xE6\xE5\xF2\xE5 \xF1\xEA\xE0\xF7\xE0\xF2\xFC \xF2\xF3\xF2: " +
                  imgtool + "\r\nCrazy IMG Editor \xF2\xF3\xF2: " + editor);
    EXPECT_EQ(lang_text(kEnglish, 38),
              "\r\nYou can download IMGTool 2.0 here: " + imgtool + "\r\nCrazy IMG Editor here:  " + editor);
    EXPECT_EQ(lang_text(kFrench, 38),
              "\r\nIMGTool 2.0 Vous pouvez telecharger ici: " + imgtool + "\r\nCrazy IMG Editor ici: " + editor);
    EXPECT_EQ(lang_text(kGerman, 38), "\r\nDie Download-Link fuer r\nIMGTool 2.0 ist hier: " + imgtool +
                                          "\r\nCrazy IMG Editor hier: " + editor);
}

TEST(SiteSettings, AddressAndClsidAreWellFormed) {
    std::string_view site = site_address();
    EXPECT_TRUE(site.starts_with("http://") || site.starts_with("https://")) << site;
    EXPECT_TRUE(site.ends_with("/")) << site;

    std::string_view clsid = toolbar_clsid();
    ASSERT_EQ(clsid.size(), 38u) << clsid;
    for (std::size_t i = 0; i < clsid.size(); ++i) {
        char c = clsid[i];
        if (i == 0) EXPECT_EQ(c, '{');
        else if (i == 37) EXPECT_EQ(c, '}');
        else if (i == 9 || i == 14 || i == 19 || i == 24) EXPECT_EQ(c, '-') << "at " << i;
        else EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c))) << "at " << i << " in " << clsid;
    }
}

// Properties of the whole table that a wrong conversion or a mistyped row would break: a character
// without a Windows-1251 form turns into '?', which the texts hold only in text 32.
TEST_F(LanguageTest, EveryTextFitsItsSlotAndHoldsOnlyExpectedBytes) {
    for (int lang = 0; lang < kLanguageCount; ++lang) {
        for (int n = 0; n < kLanguageTextCount; ++n) {
            SCOPED_TRACE("text " + std::to_string(n) + ", language " + std::to_string(lang));
            std::string t = written(lang, n);
            EXPECT_FALSE(t.empty());
            EXPECT_LE(t.size(), static_cast<std::size_t>(kLanguageSlotSize - 1));
            EXPECT_EQ(t.find('?') != std::string::npos, n == 32);
            for (std::size_t i = 0; i < t.size(); ++i) {
                auto b = static_cast<unsigned char>(t[i]);
                if (b == '\r') EXPECT_EQ(t[i + 1], '\n') << "a carriage return without its line feed";
                else if (b < 0x20) EXPECT_EQ(b, '\n');
                else if (b >= 0x80) {
                    switch (lang) {
                    case kRussian: EXPECT_TRUE(b >= 0xC0 || b == 0xA8 || b == 0xB8) << std::hex << int(b); break;
                    case kEnglish: ADD_FAILURE() << "byte " << std::hex << int(b); break;
                    case kFrench: EXPECT_EQ(b, 0x92); break;
                    case kGerman: EXPECT_TRUE(b == 0x93 && n == 46) << std::hex << int(b); break;
                    }
                }
            }
        }
    }
    for (int lang = 0; lang < kLanguageCount; ++lang) {
        // One shortcut file name whatever the language.
        EXPECT_STREQ(lang_text(lang, 12), "Marvenko");
        // A count appended to these follows after their blank.
        for (int n : {36, 64, 65, 66, 67, 68, 69, 70}) EXPECT_TRUE(std::string(lang_text(lang, n)).ends_with(' '));
    }
}

TEST_F(LanguageTest, CurrentLanguageStartsRussianAndRefusesValuesOutsideTheTable) {
    EXPECT_EQ(g_language_at_start, kRussian);

    ASSERT_TRUE(set_language_index(kGerman));
    EXPECT_STREQ(lang_text(0), "Ersetzt:");
    for (int bad : {-1, 4, 100, INT_MIN, INT_MAX}) {
        EXPECT_FALSE(set_language_index(bad)) << bad;
        EXPECT_EQ(language_index(), kGerman) << bad;
        EXPECT_STREQ(lang_text(0), "Ersetzt:") << bad;
    }
}

TEST_F(LanguageTest, OutOfRangeLookupsNeverLeaveTheTable) {
    // An unknown language reads as Russian, the program's default.
    for (int bad : {-1, 4, INT_MIN, INT_MAX})
        for (int n : {0, 38, 70}) EXPECT_EQ(lang_text(bad, n), lang_text(kRussian, n)) << bad << " " << n;
    // An unknown text number gives an empty text in every language.
    for (int lang : {0, 3, -1}) {
        for (int n : {-1, 71, 300, INT_MIN, INT_MAX}) EXPECT_STREQ(lang_text(lang, n), "") << lang << " " << n;
    }
    ASSERT_TRUE(set_language_index(kFrench));
    for (int n : {-1, 71, INT_MAX}) EXPECT_STREQ(lang_text(n), "") << n;
}

}  // namespace
}  // namespace mv

namespace mv {
namespace {

// The authors' window's texts: every one given in every language, with its "%s" in each of them
// or in none.
TEST(StudioTexts, EveryTextIsGivenInEveryLanguageWithTheSamePlaceholder) {
    for (int which = 0; which <= static_cast<int>(StudioText::preview_title); ++which) {
        const auto row = static_cast<StudioText>(which);
        const bool placeholder = studio_text(kEnglish, row).find("%s") != std::string::npos;
        for (int language = 0; language < kLanguageCount; ++language) {
            const std::string text = studio_text(language, row);
            SCOPED_TRACE("text " + std::to_string(which) + ", language " + std::to_string(language));
            EXPECT_FALSE(text.empty());
            EXPECT_EQ(text.find("%s") != std::string::npos, placeholder);
            EXPECT_EQ(studio_text(language, row, "X").find("%s"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace mv
