// The texts of the checks' findings in the program's four languages. They live beside the codes
// rather than in src/language because the model files' verdicts are keyed by models::Problem,
// which the language layer does not see.
#include <algorithm>
#include <iterator>
#include <string_view>

#include "authoring/findings.h"
#include "language/studio_texts.h"

namespace mv::authoring {
namespace {

using models::Problem;

// Rows in FindingCode order; columns Russian, English, French, German. "{N}" is argument N.
constexpr std::string_view kFindingTexts[][kLanguageCount] = {
    // cannot_read
    {"{0}", "{0}", "{0}", "{0}"},
    // not_json
    {"манифест — не корректный JSON: {0}", "the manifest is not valid JSON: {0}",
     "le manifeste n'est pas du JSON valide : {0}", "das Manifest ist kein gültiges JSON: {0}"},
    // not_object
    {"манифест должен быть объектом JSON", "the manifest must be a JSON object",
     "le manifeste doit être un objet JSON", "das Manifest muss ein JSON-Objekt sein"},
    // unknown_field
    {"неизвестное поле \"{0}\"", "unknown field \"{0}\"", "champ inconnu « {0} »", "unbekanntes Feld \"{0}\""},
    // package_refused
    {"из манифеста нельзя собрать установщик: {0}", "{0}", "impossible de construire l'installateur : {0}",
     "daraus lässt sich kein Installationsprogramm erstellen: {0}"},
    // too_many_bytes
    {"\"{0}\" длиной {1} байт; помещается не больше {2}", "\"{0}\" is {1} bytes long; at most {2} fit",
     "« {0} » fait {1} octets ; {2} au plus tiennent", "\"{0}\" ist {1} Bytes lang; höchstens {2} passen"},
    // no_extension
    {"у \"{0}\" нет расширения", "\"{0}\" has no extension", "« {0} » n'a pas d'extension",
     "\"{0}\" hat keine Endung"},
    // extension_length
    {"расширение \"{0}\" должно быть длиной от 1 до 3 символов", "the extension \"{0}\" must have 1 to 3 characters",
     "l'extension « {0} » doit avoir de 1 à 3 caractères", "die Endung \"{0}\" muss 1 bis 3 Zeichen haben"},
    // delete_on_uninstall_value
    {"\"delete_on_uninstall\" должно быть true, false или числом-байтом",
     "\"delete_on_uninstall\" must be true, false or a byte value",
     "« delete_on_uninstall » doit valoir true, false ou un octet",
     "\"delete_on_uninstall\" muss true, false oder ein Bytewert sein"},
    // rules_not_list
    {"\"rules\" должно быть списком", "\"rules\" must be a list", "« rules » doit être une liste",
     "\"rules\" muss eine Liste sein"},
    // too_many_rules
    {"слишком много правил", "too many rules", "trop de règles", "zu viele Regeln"},
    // text_too_long
    {"\"{0}\" слишком длинный", "\"{0}\" is too long", "« {0} » est trop long", "\"{0}\" ist zu lang"},
    // too_many_records
    {"слишком много {0} (не больше 65535)", "too many {0} (at most 65535)", "trop de {0} (65535 au plus)",
     "zu viele {0} (höchstens 65535)"},
    // not_list
    {"\"{0}\" должно быть списком", "\"{0}\" must be a list", "« {0} » doit être une liste",
     "\"{0}\" muss eine Liste sein"},
    // not_an_object
    {"должно быть объектом", "must be an object", "doit être un objet", "muss ein Objekt sein"},
    // field_missing
    {"нет поля \"{0}\"", "\"{0}\" is missing", "« {0} » manque", "\"{0}\" fehlt"},
    // not_text
    {"\"{0}\" должно быть текстом", "\"{0}\" must be a text", "« {0} » doit être un texte",
     "\"{0}\" muss ein Text sein"},
    // not_encodable
    {"в \"{0}\" есть символы, которых нет в Windows-1251",
     "\"{0}\" holds characters that Windows-1251 cannot represent",
     "« {0} » contient des caractères que Windows-1251 ne peut pas représenter",
     "\"{0}\" enthält Zeichen, die Windows-1251 nicht darstellen kann"},
    // zero_character
    {"в \"{0}\" есть нулевой символ", "\"{0}\" contains a zero character", "« {0} » contient un caractère nul",
     "\"{0}\" enthält ein Nullzeichen"},
    // path_not_encodable
    {"в пути \"{0}\" есть символы, которых нет в Windows-1251",
     "the path \"{0}\" holds characters that Windows-1251 cannot represent",
     "le chemin « {0} » contient des caractères que Windows-1251 ne peut pas représenter",
     "der Pfad \"{0}\" enthält Zeichen, die Windows-1251 nicht darstellen kann"},
    // bad_path
    {"путь \"{0}\" {1}", "path \"{0}\" {1}", "le chemin « {0} » {1}", "der Pfad \"{0}\" {1}"},
    // path_too_long
    {"путь слишком длинный", "the path is too long", "le chemin est trop long", "der Pfad ist zu lang"},
    // name_empty
    {"\"name\" пустое", "\"name\" is empty", "« name » est vide", "\"name\" ist leer"},
    // name_too_long
    {"\"name\" слишком длинное", "\"name\" is too long", "« name » est trop long", "\"name\" ist zu lang"},
    // entry_name_too_long
    {"имя записи \"{0}\" длиннее {1} байт", "the entry name \"{0}\" is longer than {1} bytes",
     "le nom d'entrée « {0} » dépasse {1} octets", "der Eintragsname \"{0}\" ist länger als {1} Bytes"},
    // unknown_code
    {"неизвестное значение \"{0}\" {1} (известные: {2})", "unknown \"{0}\" {1} (known: {2})",
     "« {0} » inconnu : {1} (connus : {2})", "unbekanntes \"{0}\" {1} (bekannt: {2})"},
    // cannot_read_file
    {"не удаётся прочитать файл \"{0}\"", "cannot read the file \"{0}\"", "impossible de lire le fichier « {0} »",
     "die Datei \"{0}\" kann nicht gelesen werden"},
    // file_size_unknown
    {"{0}", "{0}", "{0}", "{0}"},
    // larger_than_4gib
    {"\"{0}\" больше 4 ГиБ", "\"{0}\" is larger than 4 GiB", "« {0} » dépasse 4 Gio", "\"{0}\" ist größer als 4 GiB"},
    // unknown_model
    {"\"{0}\" — не модель из каталога (их список даёт marvenko catalogue): установщик не сможет переименовать "
     "файлы и поставить строки настроек",
     "\"{0}\" is not a model of the catalogue (marvenko catalogue lists them): the installer cannot rename the files "
     "or place the settings lines",
     "« {0} » n'est pas un modèle du catalogue (marvenko catalogue les liste) : l'installateur ne peut ni renommer "
     "les fichiers ni placer les lignes de réglages",
     "\"{0}\" ist kein Modell des Katalogs (marvenko catalogue listet sie): Das Installationsprogramm kann die "
     "Dateien nicht umbenennen und die Einstellungszeilen nicht setzen"},
    // unknown_model_near
    {"\"{0}\" — не модель из каталога; может быть, \"{1}\"?", "\"{0}\" is not a model of the catalogue; did you mean \"{1}\"?",
     "« {0} » n'est pas un modèle du catalogue ; vouliez-vous dire « {1} » ?",
     "\"{0}\" ist kein Modell des Katalogs; meinten Sie \"{1}\"?"},
    // placeholder
    {"всё ещё пример \"{0}\", который вписал marvenko new: впишите своё",
     "still holds the example \"{0}\" that marvenko new wrote: put in the mod's own",
     "contient encore l'exemple « {0} » écrit par marvenko new : mettez celui du mod",
     "enthält noch das Beispiel \"{0}\", das marvenko new geschrieben hat: Tragen Sie das des Mods ein"},
    // nothing_to_install
    {"мод не кладёт в игру ни одного файла модели и ни одного другого файла: устанавливать нечего",
     "the mod puts no model file and no other file into the game: there is nothing to install",
     "le mod ne met aucun fichier de modèle ni aucun autre fichier dans le jeu : il n'y a rien à installer",
     "der Mod bringt keine Modelldatei und keine andere Datei ins Spiel: Es gibt nichts zu installieren"},
    // generic_line
    {"это пример строки {0}, одинаковый для всех машин, который вписал marvenko new, а не строка {1}; "
     "в игре у {1} строка \"{2}\"",
     "is the example {0} line marvenko new writes for every vehicle, not {1}'s own; the game's line for {1} is \"{2}\"",
     "c'est la ligne {0} d'exemple que marvenko new écrit pour tout véhicule, pas celle de {1} ; "
     "la ligne du jeu pour {1} est « {2} »",
     "das ist die Beispielzeile für {0}, die marvenko new für jedes Fahrzeug schreibt, nicht die von {1}; "
     "die Zeile des Spiels für {1} lautet \"{2}\""},
    // generic_line_unknown
    {"это пример строки {0}, который marvenko new пишет для машин другого вида, а не для {1}; строка {1} "
     "устроена так: \"{2}\"",
     "is the example {0} line marvenko new writes for another kind of vehicle, not for {1}; {1}'s is laid out as "
     "\"{2}\"",
     "c'est la ligne {0} d'exemple que marvenko new écrit pour un autre genre de véhicule, pas pour {1} ; celle de "
     "{1} se présente ainsi : « {2} »",
     "das ist die Beispielzeile für {0}, die marvenko new für eine andere Art Fahrzeug schreibt, nicht für {1}; "
     "die von {1} ist so aufgebaut: \"{2}\""},
    // other_models_line
    {"это стандартная строка {0} модели {1}, а не {2}; в игре у {2} строка \"{3}\"",
     "is {1}'s stock {0} line, not {2}'s; the game's line for {2} is \"{3}\"",
     "c'est la ligne {0} d'origine de {1}, pas celle de {2} ; la ligne du jeu pour {2} est « {3} »",
     "das ist die Originalzeile für {0} von {1}, nicht die von {2}; die Zeile des Spiels für {2} lautet \"{3}\""},
    // outside_game_folder
    {"путь \"{0}\" {1}: мод не может ничего менять вне папки игры",
     "the path \"{0}\" {1}: a mod may change nothing outside the game folder",
     "le chemin « {0} » {1} : un mod ne peut rien modifier hors du dossier du jeu",
     "der Pfad \"{0}\" {1}: Ein Mod darf außerhalb des Spielordners nichts ändern"},
    // not_named_after_model
    {"\"{0}\" названо не по файлам {1} ({2}): это имя остаётся, когда игрок выбирает другую модель, и её "
     "собственные файлы остаются как были",
     "\"{0}\" is not named after the files of {1} ({2}): it keeps this name when the player chooses another model, "
     "so that model's own files stay as they are",
     "« {0} » ne porte pas le nom des fichiers de {1} ({2}) : il garde ce nom quand le joueur choisit un autre "
     "modèle, dont les fichiers restent tels quels",
     "\"{0}\" ist nicht nach den Dateien von {1} benannt ({2}): Es behält den Namen, wenn der Spieler ein anderes "
     "Modell wählt, dessen eigene Dateien bleiben, wie sie sind"},
    // looks_like_part
    {"\"{0}\" похоже на деталь тюнинга, но его нет в списке деталей игры: оно ставится под этим именем, какую бы "
     "модель ни выбрал игрок",
     "\"{0}\" looks like a tuning part but is not in the game's part list: it goes in under this name whatever "
     "model the player chooses",
     "« {0} » ressemble à une pièce de tuning mais n'est pas dans la liste des pièces du jeu : il est installé "
     "sous ce nom quel que soit le modèle choisi",
     "\"{0}\" sieht wie ein Tuningteil aus, steht aber nicht in der Teileliste des Spiels: Es kommt unter diesem "
     "Namen hinein, welches Modell der Spieler auch wählt"},
    // not_a_part
    {"\"{0}\" нет в списке деталей тюнинга игры: игра его не найдёт",
     "\"{0}\" is not in the game's tuning part list: the game will not find it",
     "« {0} » n'est pas dans la liste des pièces de tuning du jeu : le jeu ne le trouvera pas",
     "\"{0}\" steht nicht in der Tuningteileliste des Spiels: Das Spiel findet es nicht"},
    // vehicles_fields
    {"полей через запятую: {0}; в настройках строки vehicles.ide модели {1} их {2}",
     "has {0} comma-separated fields; the settings part of {1}'s vehicles.ide line has {2}",
     "a {0} champs séparés par des virgules ; la partie réglages de la ligne vehicles.ide de {1} en a {2}",
     "hat {0} durch Kommas getrennte Felder; der Einstellungsteil der vehicles.ide-Zeile von {1} hat {2}"},
    // vehicles_fields_any
    {"полей через запятую: {0}; в настройках строки vehicles.ide их {1} (у лодок {2})",
     "has {0} comma-separated fields; the settings part of a vehicles.ide line has {1} (boats {2})",
     "a {0} champs séparés par des virgules ; la partie réglages d'une ligne vehicles.ide en a {1} (bateaux {2})",
     "hat {0} durch Kommas getrennte Felder; der Einstellungsteil einer vehicles.ide-Zeile hat {1} (Boote {2})"},
    // handling_fields
    {"полей: {0}; в строке handling.cfg после имени их {1}", "has {0} fields; a handling.cfg line has {1} after its name",
     "a {0} champs ; une ligne handling.cfg en a {1} après son nom",
     "hat {0} Felder; eine handling.cfg-Zeile hat {1} nach ihrem Namen"},
    // carcols_pairs
    {"чисел: {0}; в строке carcols.dat для {1} номера цветов идут парами",
     "has {0} numbers; a carcols.dat line of {1} holds colour numbers in pairs",
     "a {0} nombres ; une ligne carcols.dat de {1} contient des numéros de couleur par paires",
     "hat {0} Zahlen; eine carcols.dat-Zeile von {1} enthält Farbnummern paarweise"},
    // carcols_fours
    {"чисел: {0}; в строке carcols.dat для {1} номера цветов идут по четыре",
     "has {0} numbers; a carcols.dat line of {1} holds colour numbers in fours",
     "a {0} nombres ; une ligne carcols.dat de {1} contient des numéros de couleur par quatre",
     "hat {0} Zahlen; eine carcols.dat-Zeile von {1} enthält Farbnummern zu viert"},
    // a_vehicle
    {"машины", "a vehicle", "véhicule", "eines Fahrzeugs"},
    // path_is_folder
    {"это не файл, а папка: установщик остановится на ней, не сумев открыть её как текстовый файл",
     "names no file, only a folder: the installer would stop at it, unable to open it as a text file",
     "ne nomme aucun fichier, seulement un dossier : l'installateur s'y arrêterait, incapable de l'ouvrir comme "
     "fichier texte",
     "nennt keine Datei, nur einen Ordner: Das Installationsprogramm bliebe daran stehen, da es ihn nicht als "
     "Textdatei öffnen kann"},
    // empty_pattern
    {"пустой: правило должно называть строку, которую меняет (пустой образец изменил бы все строки файла или ни "
     "одной)",
     "is empty: a rule must name the line it changes (an empty pattern would change every line of the file, or none)",
     "est vide : une règle doit nommer la ligne qu'elle change (un modèle vide changerait toutes les lignes du "
     "fichier, ou aucune)",
     "ist leer: Eine Regel muss die Zeile nennen, die sie ändert (ein leeres Muster änderte jede Zeile der Datei "
     "oder keine)"},
    // matches_no_line
    {"не подходит ни к одной строке стандартного {0}: в игре без модов правило ничего не меняет",
     "matches no line of the stock {0}: the rule changes nothing in a game that has not been modded",
     "ne correspond à aucune ligne du {0} d'origine : la règle ne change rien dans un jeu sans mods",
     "passt auf keine Zeile der Original-{0}: Die Regel ändert in einem Spiel ohne Mods nichts"},
    // deleted_file_stays_gone
    {"деинсталлятор не вернёт этот файл: у игрока, удалившего мод, его не будет (файл, который мод заменяет, "
     "сохраняется и возвращается)",
     "the uninstaller does not bring this file back: a player who removes the mod is left without it (a file the "
     "mod replaces instead is kept and put back)",
     "le désinstallateur ne remet pas ce fichier : le joueur qui retire le mod en reste privé (un fichier que le mod "
     "remplace est gardé et remis)",
     "das Deinstallationsprogramm bringt diese Datei nicht zurück: Wer den Mod entfernt, bleibt ohne sie (eine "
     "Datei, die der Mod ersetzt, wird aufbewahrt und zurückgelegt)"},
    // removed_entry_stays_gone
    {"деинсталлятор не вернёт эту запись архива: у игрока, удалившего мод, её не будет (запись, которую мод "
     "заменяет, сохраняется и возвращается)",
     "the uninstaller does not bring this entry back: a player who removes the mod is left without it in the "
     "archive (an entry the mod replaces instead is kept and put back)",
     "le désinstallateur ne remet pas cette entrée de l'archive : le joueur qui retire le mod en reste privé (une "
     "entrée que le mod remplace est gardée et remise)",
     "das Deinstallationsprogramm bringt diesen Archiveintrag nicht zurück: Wer den Mod entfernt, bleibt ohne ihn "
     "(ein Eintrag, den der Mod ersetzt, wird aufbewahrt und zurückgelegt)"},
    // picture_extension
    {"расширение \"{0}\" — не jpg, png, gif и не bmp, а галерея показывает только их",
     "the extension \"{0}\" is none of jpg, png, gif and bmp, the pictures the gallery shows",
     "l'extension « {0} » n'est ni jpg, ni png, ni gif, ni bmp, les images que la galerie affiche",
     "die Endung \"{0}\" ist weder jpg, png, gif noch bmp, die Bilder, die die Galerie zeigt"},
    // not_a_picture
    {"\"{0}\" — не картинка {1}: её первые байты не {2}; галерея не сможет её показать",
     "\"{0}\" is not a {1} picture: its first bytes are not {2}; the gallery cannot show it",
     "« {0} » n'est pas une image {1} : ses premiers octets ne sont pas {2} ; la galerie ne peut pas l'afficher",
     "\"{0}\" ist kein {1}-Bild: Seine ersten Bytes sind nicht {2}; die Galerie kann es nicht zeigen"},
    // picture_other_kind
    {"в \"{0}\" картинка {1}, а не {2}, как говорит расширение; установщик выбирает декодер по расширению",
     "\"{0}\" holds a {1} picture, not the {2} its extension names; the installer picks the decoder by the extension",
     "« {0} » contient une image {1}, pas le {2} que nomme son extension ; l'installateur choisit le décodeur "
     "d'après l'extension",
     "\"{0}\" enthält ein {1}-Bild, nicht das {2}, das seine Endung nennt; das Installationsprogramm wählt den "
     "Decoder nach der Endung"},
    // picture_too_large
    {"\"{0}\" размером {1}x{2} точек, больше окна просмотра {3}x{4}: игрок увидит её уменьшенной",
     "\"{0}\" is {1}x{2} pixels, larger than the preview window's {3}x{4}: the player sees it shrunk",
     "« {0} » fait {1}x{2} pixels, plus que la fenêtre d'aperçu ({3}x{4}) : le joueur la voit réduite",
     "\"{0}\" hat {1}x{2} Pixel, mehr als das Vorschaufenster ({3}x{4}): Der Spieler sieht es verkleinert"},
    // model_file: a verdict whose Problem has no row below
    {"\"{0}\": {1}", "\"{0}\": {1}", "« {0} » : {1}", "\"{0}\": {1}"},
    // long_loose_name
    {"в имени \"{0}\" {1} символов, а имя записи архива вмещает не больше {2}: под этим именем файл никогда не "
     "попадёт в архив игры",
     "\"{0}\" has {1} characters: an archive entry's name holds at most {2}, so the file can never go into the "
     "game's archive under this name",
     "« {0} » a {1} caractères : un nom d'entrée d'archive en contient {2} au plus, le fichier ne pourra jamais "
     "entrer dans l'archive du jeu sous ce nom",
     "\"{0}\" hat {1} Zeichen: Der Name eines Archiveintrags fasst höchstens {2}, die Datei kann also nie unter "
     "diesem Namen ins Archiv des Spiels"},
    // missing_texture
    {"\"{0}\" ссылается на текстуру \"{1}\", которой нет в \"{2}\": игра нарисует эту часть без неё",
     "\"{0}\" names the texture \"{1}\", which \"{2}\" does not hold: the game draws that part without it",
     "« {0} » nomme la texture « {1} », que « {2} » ne contient pas : le jeu dessine cette partie sans elle",
     "\"{0}\" nennt die Textur \"{1}\", die \"{2}\" nicht enthält: Das Spiel zeichnet diesen Teil ohne sie"},
    // mod_loader_not_offered
    {"способ Mod Loader не будет предложен: {0}", "the Mod Loader way will not be offered: {0}",
     "la voie Mod Loader ne sera pas proposée : {0}", "der Weg über Mod Loader wird nicht angeboten: {0}"},
    // path_empty ... path_control_character
    {"пустой", "is empty", "est vide", "ist leer"},
    {"абсолютный; он должен быть относительно папки игры", "is absolute; it must be relative to the game folder",
     "est absolu ; il doit être relatif au dossier du jeu", "ist absolut; er muss relativ zum Spielordner sein"},
    {"указывает диск; он должен быть относительно папки игры", "names a drive; it must be relative to the game folder",
     "désigne un lecteur ; il doit être relatif au dossier du jeu",
     "nennt ein Laufwerk; er muss relativ zum Spielordner sein"},
    {"выходит из своей папки через \"..\"", "climbs out of its folder with \"..\"", "sort de son dossier par « .. »",
     "verlässt seinen Ordner mit \"..\""},
    {"содержит двоеточие", "contains a colon", "contient un deux-points", "enthält einen Doppelpunkt"},
    {"называет устройство (CON, NUL, COM1 ...), а не файл", "names a device (CON, NUL, COM1 ...), not a file",
     "désigne un périphérique (CON, NUL, COM1 ...), pas un fichier", "nennt ein Gerät (CON, NUL, COM1 ...), keine Datei"},
    {"содержит управляющий символ", "contains a control character", "contient un caractère de contrôle",
     "enthält ein Steuerzeichen"},
    // as_told
    {"{0}", "{0}", "{0}", "{0}"},
};

// Finding::text uses the code itself as the row index, so the table needs exactly one row per
// code, and as_told has to stay the last code. This check compares counts only: a new code added
// with its row in another place still compiles and shifts the words of the codes between the two
// places. Insert both at the same position, and fill all four columns, because a column left out
// is an empty text.
static_assert(std::size(kFindingTexts) == static_cast<std::size_t>(FindingCode::as_told) + 1);
// The path faults' rows follow PathFault's order.
static_assert(static_cast<int>(FindingCode::path_control_character) - static_cast<int>(FindingCode::path_empty) ==
              static_cast<int>(PathFault::control_character) - static_cast<int>(PathFault::empty));

// A model file's verdicts by their Problem: {0} the file's name, {1} the verdict's words (the
// reader's details, in English). A Problem without a row reads as "\"{0}\": {1}".
struct VerdictRow {
    // The search key. Rows are found by comparing this value, not by position, so they may stand
    // in any order; if two rows had the same value, the first would be used.
    Problem problem;
    // The columns follow the same language order as kFindingTexts, because one language number
    // indexes both tables.
    std::string_view text[kLanguageCount];
};

// In the English column every row repeats the plain model_file pattern, since the details in {1}
// are already English and need no lead-in. The other three languages say the verdict in their own
// words and put those English details in brackets. An English reader therefore gets the same
// sentence whether a verdict has a row or not; a missing row shows only in the other languages, as
// a file name followed by English words.
constexpr VerdictRow kVerdictTexts[] = {
    {Problem::cut_short,
     {"\"{0}\": файл обрывается раньше своего дерева, игра не загрузит его ({1})", "\"{0}\": {1}",
      "« {0} » : le fichier s'arrête avant la fin de son arbre, le jeu ne le chargera pas ({1})",
      "\"{0}\": Die Datei endet vor ihrem Baum, das Spiel lädt sie nicht ({1})"}},
    {Problem::damaged,
     {"\"{0}\": файл повреждён, игра не загрузит его ({1})", "\"{0}\": {1}",
      "« {0} » : le fichier est endommagé, le jeu ne le chargera pas ({1})",
      "\"{0}\": Die Datei ist beschädigt, das Spiel lädt sie nicht ({1})"}},
    {Problem::not_renderware,
     {"\"{0}\": это не файл модели, который читает игра ({1})", "\"{0}\": {1}",
      "« {0} » : ce n'est pas un fichier de modèle que le jeu lit ({1})",
      "\"{0}\": Das ist keine Modelldatei, die das Spiel liest ({1})"}},
    {Problem::wrong_kind,
     {"\"{0}\": внутри не то, что обещает расширение ({1})", "\"{0}\": {1}",
      "« {0} » : le contenu n'est pas ce que promet l'extension ({1})",
      "\"{0}\": Der Inhalt ist nicht, was die Endung verspricht ({1})"}},
    {Problem::console_textures,
     {"\"{0}\": текстуры для приставки, игра на ПК не загрузит их ({1})", "\"{0}\": {1}",
      "« {0} » : des textures pour console, que le jeu sur PC ne charge pas ({1})",
      "\"{0}\": Texturen für eine Konsole, die das PC-Spiel nicht lädt ({1})"}},
    {Problem::geometry_for_later_version,
     {"\"{0}\": геометрия устроена не так, как велит отметка версии файла, игра прочтёт её неправильно ({1})",
      "\"{0}\": {1}",
      "« {0} » : la géométrie n'est pas disposée comme le veut la version inscrite dans le fichier, le jeu la lira mal ({1})",
      "\"{0}\": Die Geometrie ist nicht so angelegt, wie es der Versionsstempel der Datei verlangt, das Spiel liest sie falsch ({1})"}},
    {Problem::geometry_for_earlier_version,
     {"\"{0}\": геометрия устроена не так, как велит отметка версии файла, игра прочтёт её неправильно ({1})",
      "\"{0}\": {1}",
      "« {0} » : la géométrie n'est pas disposée comme le veut la version inscrite dans le fichier, le jeu la lira mal ({1})",
      "\"{0}\": Die Geometrie ist nicht so angelegt, wie es der Versionsstempel der Datei verlangt, das Spiel liest sie falsch ({1})"}},
    {Problem::other_game_stamp,
     {"\"{0}\": файл сделан для другой игры или версии, игра может не загрузить его или показать неправильно ({1})",
      "\"{0}\": {1}",
      "« {0} » : fichier fait pour un autre jeu ou une autre version, le jeu peut mal le charger ({1})",
      "\"{0}\": Die Datei ist für ein anderes Spiel oder eine andere Version, das Spiel lädt sie womöglich falsch ({1})"}},
    {Problem::vehicle_without_collision,
     {"\"{0}\": модель машины без столкновений внутри: машина провалится сквозь землю или игра упадёт ({1})",
      "\"{0}\": {1}",
      "« {0} » : modèle de véhicule sans collision : il passe à travers le sol ou le jeu plante ({1})",
      "\"{0}\": Fahrzeugmodell ohne Kollision: Es fällt durch den Boden oder das Spiel stürzt ab ({1})"}},
    {Problem::long_name,
     {"\"{0}\": имя длиннее поля, в котором игра его хранит ({1})", "\"{0}\": {1}",
      "« {0} » : un nom plus long que le champ où le jeu le garde ({1})",
      "\"{0}\": Ein Name, länger als das Feld, in dem das Spiel ihn hält ({1})"}},
    {Problem::trailing_bytes,
     {"\"{0}\": после файла лишние байты, игра их не читает ({1})", "\"{0}\": {1}",
      "« {0} » : des octets en trop après le fichier, que le jeu ne lit pas ({1})",
      "\"{0}\": Überzählige Bytes nach der Datei, die das Spiel nicht liest ({1})"}},
    {Problem::root_size,
     {"\"{0}\": размер корневого блока записан неверно, но всё внутри цело: игра читает блоки по их собственным размерам ({1})",
      "\"{0}\": {1}",
      "« {0} » : la taille du bloc racine est fausse, mais tout ce qu'il contient est entier : le jeu lit les blocs par leurs propres tailles ({1})",
      "\"{0}\": Die Größe des Wurzelblocks ist falsch, doch alles darin ist ganz: Das Spiel liest die Blöcke nach ihren eigenen Größen ({1})"}},
};

// Turns a language number that is_valid_language refuses into English, so that a bad setting gives
// readable text instead of an index outside the tables. The public functions that take a language
// call this first; render does not, and relies on the number it is handed.
int language_or_english(int language) { return is_valid_language(language) ? language : kEnglish; }

// Builds the sentence in one pass from left to right, replacing each "{N}" with argument N.
// Inserted text is not scanned again, so a file name that itself contains "{1}" comes out
// unchanged. For example, the English too_many_bytes pattern with the arguments "wheel.txd", "30"
// and "24" gives "wheel.txd" is 30 bytes long; at most 24 fit. The language must already be a
// valid column number, because it indexes LocalText arguments directly.
std::string render(std::string_view pattern, const std::vector<FindingArg>& args, int language) {
    std::string out;
    // The index is also moved inside the body when a placeholder is consumed, so this cannot
    // become a range-based loop without changing how placeholders are skipped.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // The closing brace is looked for only when the current character opens one; for other
        // characters npos means there is no placeholder here. An opening brace with no closing
        // brace after it gives npos as well and is copied as ordinary text.
        const std::size_t close = pattern[i] == '{' ? pattern.find('}', i) : std::string_view::npos;
        // A placeholder is exactly one digit between braces, so a pattern can address arguments 0
        // to 9. "{10}" closes at i + 3 and "{}" at i + 1; both fail the test and are printed as
        // they stand. The order of the tests matters: once close is known to equal i + 2, reading
        // pattern[i + 1] stays inside the pattern.
        if (close != std::string_view::npos && close == i + 2 && pattern[i + 1] >= '0' && pattern[i + 1] <= '9') {
            // Digit characters are consecutive, so subtracting '0' gives the argument number: '2'
            // becomes 2.
            const auto n = static_cast<std::size_t>(pattern[i + 1] - '0');
            // A placeholder with no matching argument is dropped without an error: the skip below
            // still happens, so "{2}" with only two arguments leaves nothing in the text. Code
            // that creates a finding must therefore supply as many arguments as its row's highest
            // number plus one. Surplus arguments are ignored, which lets the translations of one
            // row use different subsets of them.
            if (n < args.size()) {
                // An argument is either a plain string, the same in every language, such as a file
                // name or a number, or a LocalText holding one wording per language, from which
                // the current column is taken. The second branch assumes these are the only two
                // alternatives: std::get throws if the variant holds anything else, so a further
                // kind of argument needs its own branch here.
                if (const auto* plain = std::get_if<std::string>(&args[n])) out += *plain;
                else out += std::get<LocalText>(args[n])[static_cast<std::size_t>(language)];
            }
            // Moves to the closing brace, and the loop's own increment then steps past it. With
            // "{0}" starting at index 1, close is 3 and the next character examined is at index 4.
            i = close;
            // Without this the closing brace, where i now points, would be appended after the
            // argument.
            continue;
        }
        // Copies one byte, not one letter. That is enough for UTF-8 text, where no byte of a
        // Cyrillic or accented letter has the value of a brace or a digit, so a multi-byte letter
        // is neither split nor mistaken for a placeholder.
        out += pattern[i];
    }
    return out;
}

}  // namespace

// Chooses a pattern by the finding's code, swaps it for a more exact one when the finding is a
// model file's verdict, and fills in the arguments. The finding keeps codes and arguments rather
// than a finished sentence, so the same finding can be read in several languages, one call after
// another.
std::string Finding::text(int language) const {
    // This has to come before the lookups below, since the number is used unchecked as a column in
    // both tables and again in render.
    language = language_or_english(language);
    // The enumerator's numeric value is the row number, so reordering FindingCode means reordering
    // the table in the same way. The view refers to a string literal in the constant table, so
    // nothing is copied and it stays valid for the whole call.
    std::string_view pattern = kFindingTexts[static_cast<std::size_t>(code)][language];
    // The problem member matters for this code alone; for other codes its value has no effect on
    // the text.
    if (code == FindingCode::model_file) {
        // A linear search is enough for a table this short, and it lets a Problem be left out of
        // the table, which indexing by its value would not allow.
        const auto row = std::find_if(std::begin(kVerdictTexts), std::end(kVerdictTexts),
                                      [&](const VerdictRow& r) { return r.problem == problem; });
        // When no row matches, the general model_file pattern chosen above stays in force, so a
        // new Problem still gives a usable message before anyone has translated it.
        if (row != std::end(kVerdictTexts)) pattern = row->text[language];
    }
    // The same arguments serve whichever pattern was chosen, because the verdict rows and the
    // model_file row give {0} and {1} the same meaning. A new verdict row must keep to those two,
    // since a higher number would vanish from the text if the finding carries no argument for it.
    return render(pattern, args, language);
}

// Collects one code's words in all the languages, in the form an argument can take. This lets a
// phrase be set inside another finding and still follow the reader's language: the words of
// path_empty used as {1} of bad_path read "is empty" in English and "est vide" in French. It suits
// rows without placeholders, because no arguments are passed: unknown_field would come out with
// nothing between its quotes.
LocalText local_text(FindingCode code) {
    LocalText out;
    // A throwaway finding is built only to reach the table through Finding::text. Its severity and
    // its empty place do not enter the text, so the values given for them are arbitrary. The loop
    // number is both the language asked for and the slot filled, which keeps LocalText in the
    // tables' column order.
    for (int l = 0; l < kLanguageCount; ++l) out[static_cast<std::size_t>(l)] = Finding{Severity::warning, {}, code, {}}.text(l);
    return out;
}

// Gives the words for a path fault as a fragment that completes a sentence, with neither the path
// nor a subject in it. The surrounding row supplies those: with "data/a:b" as {0} and the colon's
// words as {1}, the English bad_path row reads: path "data/a:b" contains a colon.
LocalText path_fault_words(PathFault fault) {
    // Maps a fault to its row by arithmetic instead of a switch, so the two enumerations must list
    // the faults in the same order without gaps. The subtraction makes numbering start at 1: value
    // 1 gives path_empty itself, and value 7 gives path_empty + 6, the control character row. The
    // argument must be an actual fault, because 0 would select the code just before path_empty.
    return local_text(static_cast<FindingCode>(static_cast<int>(FindingCode::path_empty) + static_cast<int>(fault) - 1));
}

// Puts a finding on one line as severity, place and sentence, separated by colons. For an error at
// "files" with the code not_an_object, the English line is the severity word followed by ": files:
// must be an object". Some rows, like that one, have no subject of their own and read properly
// only after the place, so a caller that prints Finding::text alone has to show the place some
// other way.
std::string format_finding(const Finding& f, int language) {
    // Finding::text would correct the number itself, but studio_text needs it too. Correcting it
    // once here keeps the severity word and the sentence in the same language.
    language = language_or_english(language);
    // Only Severity::error gets the error word; whatever other severity there is would be labelled
    // as a warning. A new level therefore needs a case of its own here.
    std::string s = studio_text(language, f.severity == Severity::error ? StudioText::error : StudioText::warning) + ": ";
    // A finding about the manifest as a whole may have no place. Skipping the empty one avoids a
    // line with two colons in a row after the severity word. The place is added as it stands and
    // is not translated.
    if (!f.where.empty()) s += f.where + ": ";
    return s + f.text(language);
}

// Tells whether at least one finding is an error. Warnings do not count however many there are,
// and an empty list gives false, so false means "no errors" and not "no findings".
bool has_errors(const std::vector<Finding>& findings) {
    // The search stops at the first error, and the order of the findings does not affect the
    // answer.
    return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.severity == Severity::error; });
}

}  // namespace mv::authoring
