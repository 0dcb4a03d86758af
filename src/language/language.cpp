/*
 * Keeps the interface texts in one compile-time table, indexed first by text number and then by
 * language, and hands them out as NUL-terminated UTF-8 pointers. Static assertions tie the table
 * to the constants and names in the header, so a forgotten row or an overlong text stops the
 * build. One file-local index remembers the current language; the setter range-checks a value
 * before storing it. Both lookup forms end in the same helper, one passing that index and the
 * other the caller's language. Until the setter has accepted a language, lookups without an
 * explicit one give Russian.
 */
#include "language/language.h"

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "build_settings.h"

namespace mv {
namespace {

// Download pages of the two archive tools the manual-installation ReadMe points to.
#define IMGTOOL_PAGE MARVENKO_SITE_ADDRESS "gta-san-andreas/sa-progs/81-imgtool-20.html"
// Both pages are macros because text 38 joins them to its wording as adjacent string literals,
// which a constexpr variable could not do. MARVENKO_SITE_ADDRESS therefore has to expand to a
// string literal too. The path follows it directly, so the address must bring its own trailing
// slash. The names are undefined again after the table, their only user.
#define CRAZY_IMG_EDITOR_PAGE \
    MARVENKO_SITE_ADDRESS "gta-san-andreas/sa-progs/3884-gta-sa-crazy-img-editor.html"

// One row per text number: Russian, English, French, German, in UTF-8.
//
// The texts are kept byte for byte as the installers have always shown and written them, slips
// included: Russian 11 breaks its line with a bare \n, German 38 has a stray "r" before a bare \n,
// English 38 has two blanks after "here:", French 70 starts with a blank, German 13 says "Speil".
// Leading and trailing blanks matter: callers append counts, names and paths right after them.
// Texts 16 and 38 name pages of the site and so follow the site-address build setting.
constexpr std::string_view kTexts[][kLanguageCount] = {
    /* 0 */ {"Заменяет:", "Replaces:", "Remplace:", "Ersetzt:"},
    /* 1 */ {"Выберите папку с установленной игрой GTA SA",
             "Select folder with the installed GTA SA game",
             "Choisissez le dossier du jeu GTA SA installe",
             "Waehlen Sie den Ordner mit dem installierten GTA SA Spiel"},
    /* 2 */ {"Автор:", "Author:", "Auteur:", "Der Autor:"},
    /* 3 */ {"Добавил:", "Uploader:", "Mis a jour par:", "Uploader:"},
    /* 4 */ {"Конвертер:", "Converter:", "Converteur:", "Konverter:"},
    /* 5 */ {"Сайт:", "Site:", "Site:", "Seite:"},
    /* 6 */ {"Установка успешно завершена! Удачной игры!",
             "Installation successfully completed! Enjoy the game!",
             "L'installation est terminee! Bon jeu!",
             "Installation erfolgreich abgeschlossen! Geniessen Sie das Spiel!"},
    /* 7 */ {"Установить наш тулбар",
             "Install our toolbar",
             "Installer notre barre d'outil",
             "Unser toolbar installieren"},
    /* 8 */ {"Добавить Marvenko в Избранное",
             "Add Marvenko to Favorites",
             "Ajouter Marvenko dans le marque-pages",
             "Marvenko zu Favoriten hinzufuegen"},
    /* 9 */ {"Поместить ярлык Marvenko на рабочий стол",
             "Place a Marvenko shortcut on the desktop",
             "Envoyer le raccourci sur le bureau Marvenko",
             "Marvenko Verknuepfung auf dem desktop setzen"},
    /* 10 */ {"Введите путь к установленной игре!",
              "Enter the path to the installed game!",
              "Entrer le chemin d'acces au jeu installe!",
              "Geben Sie den Pfad zum installierten Spiel!"},
    /* 11 */ {"Выбранная папка не содержит игру GTA San Andreas!\n"
              "Убедитесь в том, что путь установки верный.",
              "The selected folder does not contain GTA San Andreas game!\r\nMake sure the installation "
              "path is correct.",
              "Le dossier choisi ne contient pas le jeu GTA San Andreas!\r\nVerifier le chemin d’acces.",
              "Der ausgewaehlte Ordner enthaelt kein GTA San Andreas Spiel\r\nStellen Sie sicher, "
              "dass der Installationspfad korrekt ist."},
    /* 12 */ {"Marvenko", "Marvenko", "Marvenko", "Marvenko"},
    /* 13 */ {"Удаление успешно завершено! Удачной игры!",
              "Removal successfully completed! Enjoy the game!",
              "La suppression a ete correctement effectuee! Bon jeu!",
              "Entfernung erfolgreich abgeschlossen! Geniessen Sie das Speil!"},
    /* 14 */ {"(подробнее)", "(more info)", "(plus d'infos)", "(mehr Infos)"},
    /* 15 */ {"Нажмите, чтобы сменить язык",
              "Click to change the language",
              "Cliquer ici pour changer la langue",
              "Klicken Sie auf die Sprache zu aendern"},
    /* 16 */ {MARVENKO_SITE_ADDRESS "toolbar.html",
              MARVENKO_SITE_ADDRESS "toolbar_en.html",
              MARVENKO_SITE_ADDRESS "toolbar_en.html",
              MARVENKO_SITE_ADDRESS "toolbar_en.html"},
    /* 17 */ {"изменить", "change", "changer", "veraendern"},
    /* 18 */ {"Все", "All", "Tout", "Alle"},
    /* 19 */ {"Легковые", "Passenger cars", "Voitures", "Personenkraftwagen"},
    /* 20 */ {"Грузовики и минивэны",
              "Trucks and minivans",
              "Camions et camionnette",
              "Lastkraftwagen und minivans"},
    /* 21 */ {"Джипы", "Jeeps", "Jeeps", "Jeeps"},
    /* 22 */ {"Остальные", "Other", "Autres", "Andere"},
    /* 23 */ {"выход", "exit", "sortir", "exit"},
    /* 24 */ {"обзор", "browse", "parcourir", "browsen"},
    /* 25 */ {"установить", "install", "installer", "installieren"},
    /* 26 */ {"удалить", "remove", "supprimer", "entfernen"},
    /* 27 */ {"завершить", "finish", "terminer", "beenden"},
    /* 28 */ {"Выберите модель", "Select a model", "Choisissez le modele", "Waehlen Sie ein Modell"},
    /* 29 */ {"автоматическая", "automatic", "automatique", "automatisch"},
    /* 30 */ {"ручная", "manual", "manuelle", "manuell"},
    /* 31 */ {"Тип установки:", "Type of installation", "Type d’installation:", "Art der Installation:"},
    /* 32 */ {"запомнить?", "remember?", "memoriser?", "merken?"},
    /* 33 */ {"Выберите папку для ручной установки",
              "Select a folder for the manual installation",
              "Choisissez le dossier pour l’installation manuelle",
              "Waehlen Sie einen Ordner fuer die manuelle Installation"},
    /* 34 */ {"Инструкция по установке:",
              "Installation instructions:",
              "Guide d’installation:",
              "Installation Anleitung:"},
    /* 35 */ {"С помощью программы IMGTool 2.0 или Crazy IMG Editor импортируйте файлы из папки "
              "\"Импортировать в IMG\"\r\nфайл(ы) ",
              "Import files from the folder \"Import into IMG\" with the program IMGTool 2.0 or Crazy "
              "IMG Editor\r\nfile(s) ",
              "A l’aide de l’outil  IMGTool 2.0 ou Crazy IMG Editor importer les fichier depuis le "
              "dossier \"Importer dans IMG\"\r\nfichier(s) ",
              "Mit dem Programm IMGTool 2.0 oder Crazy IMG Editor importieren Sie von Dateien aus "
              "einem Ordner \"Import in IMG\"\r\nDatei(en) "},
    /* 36 */ {"файл(ы) ", "file(s) ", "fichier(s) ", "Datei(en) "},
    /* 37 */ {" в архив", " into the archive", " dans l’archive", " in das Archiv"},
    /* 38 */ {"\r\nIMGTool 2.0 Вы можете скачать тут: " IMGTOOL_PAGE
              "\r\nCrazy IMG Editor тут: " CRAZY_IMG_EDITOR_PAGE,
              "\r\nYou can download IMGTool 2.0 here: " IMGTOOL_PAGE
              "\r\nCrazy IMG Editor here:  " CRAZY_IMG_EDITOR_PAGE,
              "\r\nIMGTool 2.0 Vous pouvez telecharger ici: " IMGTOOL_PAGE
              "\r\nCrazy IMG Editor ici: " CRAZY_IMG_EDITOR_PAGE,
              "\r\nDie Download-Link fuer r\nIMGTool 2.0 ist hier: " IMGTOOL_PAGE
              "\r\nCrazy IMG Editor hier: " CRAZY_IMG_EDITOR_PAGE},
    /* 39 */ {"Все содержимое папки \"Скопировать в папку\" скопируйте в папку с игрой подтвердив "
              "замену. Если хотите иметь возможность удалить модификацию, то не забудьте сохранить "
              "в надежное место оригинальные копии заменяемых файлов.",
              "All contents of the folder \"Copy into the folder\" copy into the game folder confirming "
              "the replacement. If You wish to be able to remove a modification, make sure You save "
              "original copies of the replaced files safely.",
              "Tous le contenu du dossier \"Copier dans le dossier\" copier dans le dossier contenant "
              "le jeu en confirmant le remplacement. Si vous souhaitez avoir la possibilite d’annuler "
              "la modification, veuillez copier les fichiers initiales dans un dossier a part.",
              "Alle Inhalte des Ordners \"Kopieren in den Ordner\" Kopieren Sie in den Spiel-Ordner "
              "den Ersatz bestaetigt. Wenn Sie in der Lage sein, die Aenderung zu entfernen, stellen "
              "Sie sicher, dass Sie die Original-Kopien ersetzten Dateien an einem sicheren Ort erhalten."},
    /* 40 */ {"Замените строки с настройками\r\n",
              "Replace the lines with the settings\r\n",
              "Remplacer les lignes avec les options\r\n",
              "Ersetzen Sie die Zeilen mit den Einstellungen\r\n"},
    /* 41 */ {"Внесите изменения в текстовые файлы:\r\n",
              "Make changes to text files:\r\n",
              "Modifier les fichiers texte:\r\n",
              "Nehmen Sie Aenderungen an Textdateien:\r\n"},
    /* 42 */ {"- В файле ", "- in the file ", "- Dans le fichier ", "- in der Datei "},
    /* 43 */ {"Найдите строку, которая ",
              "Find the line, which ",
              "Recherche de la ligne qui ",
              "Suchen Sie die Zeile, die "},
    /* 44 */ {"начинается с:\r\n", "begins with:\r\n", "commence par:\r\n", "beginnt mit:\r\n"},
    /* 45 */ {"полностью совпадает со строкой:\r\n",
              "completely coincides with the line:\r\n",
              "correspond avec la ligne:\r\n",
              "vollstaendig deckt sich mit der Linie:\r\n"},
    /* 46 */ {"содержит:\r\n", "contains:\r\n", "contient:\r\n", "“enthaelt:\r\n"},
    /* 47 */ {" и ", " and ", " et ", " und "},
    /* 48 */ {"замените её на:\r\n",
              "replace it with:\r\n",
              "la remplacer:\r\n",
              "ersetzen Sie sie mit:\r\n"},
    /* 49 */ {"удалите её.", "remove it.", "la supprimer.", "entfernen Sie sie."},
    /* 50 */ {"вставьте до этой строки:\r\n",
              "insert till this line:\r\n",
              "inserer avant cette ligne:\r\n",
              "fuegen Sie bis diese Zeile ein:\r\n"},
    /* 51 */ {"вставьте после этой строки:\r\n",
              "insert after this line:\r\n",
              "inserer apres cette ligne:\r\n",
              "fuegen Sie nach dieser Zeile ein:\r\n"},
    /* 52 */ {"\r\ne-mail автора: ",
              "\r\nauthor`s e-mail: ",
              "\r\ne-mail de l’auteur: ",
              "\r\ne-mail des Autors: "},
    /* 53 */ {"\r\nСайт автора: ", "\r\nauthor`s site: ", "\r\nSite de l’auteur: ", "\r\nSeite des Autors: "},
    /* 54 */ {"\r\nКонвертер: ", "\r\nConverter: ", "\r\nConverteur: ", "\r\nKonverter: "},
    /* 55 */ {"\r\nНа сайт добавил пользователь: ",
              "\r\nWas added to the site by user: ",
              "\r\nAjoute sur le site par l’utilisateur: ",
              "\r\nAuf der Site vom Benutzer hinzugefuegt wurde: "},
    /* 56 */ {"Эта модификация была скачена с сайта Marvenko",
              "This modification was downloaded from Marvenko website",
              "Cette modification a ete telecharge depuis le site Marvenko",
              "Diese Modifikation wurde von der Website Marvenko heruntergeladen"},
    /* 57 */ {"Автор: ", "Author: ", "Auteur: ", "Der Autor: "},
    /* 58 */ {"Импортировать в IMG", "Import into IMG", "Importer dans IMG", "Import in IMG"},
    /* 59 */ {"Скопировать в папку",
              "Copy into the folder",
              "Copier dans le dossier",
              "Kopieren in den Ordner"},
    /* 60 */ {"закрыть", "close", "fermer", "beenden"},
    /* 61 */ {"\r\nФайлы ", "\r\nFiles ", "\r\nFichiers ", "\r\nDateien "},
    /* 62 */ {" находятся в папке: ",
              " are located in the folder: ",
              " se trouve dans le dossier: ",
              " befinden sich in den Ordner: "},
    /* 63 */ {"Выполняется установка... Пожалуйста, подождите.",
              "Installing... Please, wait.",
              "L’installation est en cours... Veuillez patienter.",
              "Installation ... Bitte warten."},
    /* 64 */ {"Импорт файлов в игровой архив... ",
              "Importing files into the game archive... ",
              "Import des fichiers dans l’archive du jeu... ",
              "Importieren von Dateien in das Spiel-Archiv... "},
    /* 65 */ {"Копирование файлов в папку с игрой... ",
              "Copying files to the game folder... ",
              "Copie des fichier dans le dossier du jeu... ",
              "Kopieren von Dateien in den Spiel-Ordner... "},
    /* 66 */ {"Изменения в текстовых файлах... ",
              "Changing text files... ",
              "Modification des fichiers texte... ",
              "Aendern von Textdateien... "},
    /* 67 */ {"Замена настроек для транспорта... ",
              "Replacement options for transport... ",
              "Modification des option pour le transport... ",
              "Replacement-Optionen fuer den Transport... "},
    /* 68 */ {"Создаем программу для удаления... ",
              "Creating a program for removal... ",
              "Creation du programme pour suppression... ",
              "Erstellen eines Programms zum Entfernen... "},
    /* 69 */ {"Удаление файлов из игрового архива... ",
              "Deleting files from the game archive... ",
              "Suppression des fichiers de l’archive du jeu... ",
              "Loeschen von Dateien aus dem Spiel-Archiv... "},
    /* 70 */ {"Удаление файлов из папки с игрой... ",
              "Deleting files from the game folder... ",
              " Suppression des fichiers du dossier du jeu... ",
              "Loeschen von Dateien aus dem Spiel-Ordner... "},
};

#undef IMGTOOL_PAGE
#undef CRAZY_IMG_EDITOR_PAGE

// The table leaves its first dimension open, so std::size counts the rows really written, here 71
// for numbers 0 to 70. Without this check a missing last row would let text_of, which tests
// against kLanguageTextCount, read past the end. It compares the count only: two swapped rows
// still compile, and the numbers in the row comments are not checked, so new texts belong at the
// end.
static_assert(std::size(kTexts) == kLanguageTextCount);
// Looks at the last name only: removing_files is 70, and 70 + 1 gives 71. When a text is appended,
// its new name must take the place of removing_files here, along with a new row and a higher
// kLanguageTextCount.
static_assert(static_cast<int>(Text::removing_files) + 1 == kLanguageTextCount, "every text has a name");

// Length in Windows-1251 of a UTF-8 text: one byte per character, so count the lead bytes.
constexpr std::size_t single_byte_length(std::string_view utf8) {
    // Counts characters, which equals the Windows-1251 length only for characters that code page
    // contains. The function does not look them up, so whoever adds a text has to make sure of
    // that.
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 leaves 0x80 for them,
    // and they are skipped. The Russian "Все" takes six bytes but counts as 3; the curly
    // apostrophe in the French text 31 takes three bytes and counts as 1, making that text 20 long
    // instead of 22.
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    // For pure ASCII this equals the view's size; for an empty text it is 0.
    return n;
}

// Runs during compilation through the static_assert below, so the length rule costs nothing at run
// time. The limiting text is the German 38: 175 characters of its own plus the site address twice.
// An address of 62 characters gives 175 + 124 = 299, which passes; 63 gives 301 and stops the
// build.
constexpr bool every_text_fits_its_slot() {
    // The length compared is the Windows-1251 one, not the view's size: the Russian 39 takes more
    // than 299 bytes in UTF-8 and still fits. The test is >= because the slot of 300 also has to
    // hold the closing NUL. A row written with fewer than four texts would pass as well, since the
    // views left out are empty, but their data() is null and text_of would return that null
    // pointer. Each row must therefore spell out all four languages.
    for (const auto& row : kTexts)
        for (std::string_view text : row)
            if (single_byte_length(text) >= static_cast<std::size_t>(kLanguageSlotSize)) return false;
    // Reached only when no text in any row came to 300 or more.
    return true;
}

// Text 38 holds the site address twice; a long MARVENKO_SITE_ADDRESS is what breaks this first.
static_assert(every_text_fits_its_slot(),
              "a text is longer than 299 bytes; is MARVENKO_SITE_ADDRESS too long (62 characters at most)?");

// Stays within 0 to 3: it starts at Russian, has internal linkage, and is written only by
// set_language_index after its range check. It is a plain int without a lock, which is why reads
// and changes belong on the user-interface thread.
int g_language_index = kRussian;

}  // namespace

// The upper bound is exclusive: 3 is accepted, while 4 and -1 are not. The setter uses the answer
// to refuse a value, text_of to fall back to Russian, so both follow kLanguageCount.
bool is_valid_language(int language) { return language >= 0 && language < kLanguageCount; }

namespace {

// The pointer leads into a string literal, so it stays valid for the whole run, and callers must
// neither free nor write to it. It is usable as a C string only because each view covers a whole
// literal; a table entry made from part of a longer string would run on past its end.
const char* text_of(int language, int n) {
    // The number is tested before it indexes the table, and a bad one gives an empty string
    // instead of a substitute text. A bad language is treated differently: text_of(7, 23) gives
    // the Russian "выход", whereas text_of(1, 71) gives "".
    if (n < 0 || n >= kLanguageTextCount) return "";
    // Each text is a string literal, so its view ends at a NUL.
    return kTexts[n][is_valid_language(language) ? language : kRussian].data();
}

}  // namespace

// Returns a copy of the number, so a caller that keeps it does not follow later changes. The value
// can be passed back to set_language_index, which will accept it.
int language_index() { return g_language_index; }

// Unlike a lookup, which quietly reads an unknown language as Russian, this reports the refusal
// and leaves the choice of a default to the caller.
bool set_language_index(int language) {
    // Has to come before the assignment: with German current, a call with 4 returns false and
    // German remains.
    if (!is_valid_language(language)) return false;
    // Changes nothing but the index. Pointers fetched earlier still lead to the old language's
    // texts, so anything already shown must ask for its text again.
    g_language_index = language;
    // Means that the language is valid and now current, not that it differs from the one before;
    // setting the same language again also returns true.
    return true;
}

// Reads the index at each call, so the same number can give another text after a language change.
// The header's overload for Text casts the name to its number and ends here.
const char* lang_text(int n) { return text_of(g_language_index, n); }

// Neither reads nor changes the current language, so a text can be had in another one without
// switching the interface. Both parameters are int, so the compiler does not notice them swapped:
// lang_text(1, 23) is the English "exit", but lang_text(23, 1) falls back to Russian and gives the
// folder prompt of text 1.
const char* lang_text(int language, int n) { return text_of(language, n); }

}  // namespace mv
