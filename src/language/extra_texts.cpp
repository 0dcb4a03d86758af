/*
 * Supplies messages in four languages from a constant table and fills in the one piece of text
 * that varies, such as a path, a mod name or a list. The enumerator picks the row and the language
 * index picks the column, so the order of the rows is part of the contract with ExtraText. A
 * lookup copies the chosen pattern into a string of its own and puts the detail in place of each
 * %s. The overload without a language asks for the current one and hands over to the other, so
 * both share the same fallback and the same substitution. The table is never written to, and no
 * call leaves anything behind for the next.
 */
#include "language/extra_texts.h"

#include <iterator>
#include <string_view>

#include "language/language.h"

namespace mv {
namespace {

// Rows in ExtraText order; columns Russian, English, French, German.
constexpr std::string_view kExtraTexts[][kLanguageCount] = {
    {
        "Предыдущая установка или удаление мода были прерваны. Все сделанные тогда изменения в папке игры отменены.",
        "An earlier installation or removal was interrupted. Every change it had made to the game folder has been undone.",
        "Une installation ou une désinstallation précédente a été interrompue. Toutes les modifications qu'elle avait "
        "apportées au dossier du jeu ont été annulées.",
        "Eine frühere Installation oder Deinstallation wurde unterbrochen. Alle Änderungen, die sie am Spielordner "
        "vorgenommen hatte, wurden rückgängig gemacht.",
    },
    {
        "Предыдущая установка или удаление мода были прерваны, и не все изменения в папке игры удалось отменить. "
        "Закройте игру и все программы, которые используют её файлы, и запустите установщик снова. Сохранённые "
        "оригиналы файлов лежат здесь:\n%s",
        "An earlier installation or removal was interrupted, and not every change it had made to the game folder "
        "could be undone. Close the game and every program that uses its files, then start the installer again. "
        "The saved original files are kept here:\n%s",
        "Une installation ou une désinstallation précédente a été interrompue, et toutes ses modifications du dossier "
        "du jeu n'ont pas pu être annulées. Fermez le jeu et tout programme qui utilise ses fichiers, puis relancez "
        "l'installateur. Les fichiers d'origine sauvegardés sont conservés ici :\n%s",
        "Eine frühere Installation oder Deinstallation wurde unterbrochen, und nicht alle ihre Änderungen am "
        "Spielordner konnten rückgängig gemacht werden. Schließen Sie das Spiel und alle Programme, die seine "
        "Dateien verwenden, und starten Sie das Installationsprogramm erneut. Die gesicherten Originaldateien "
        "liegen hier:\n%s",
    },
    {
        "Сохранённые оригиналы файлов лежат здесь:\n%s\nЗакройте игру и все программы, которые используют её "
        "файлы: при следующем запуске установщик или деинсталлятор вернёт их на место.",
        "The saved original files are kept here:\n%s\nClose the game and every program that uses its files: the "
        "next start of the installer or the uninstaller puts them back.",
        "Les fichiers d'origine sauvegardés sont conservés ici :\n%s\nFermez le jeu et tout programme qui utilise "
        "ses fichiers : au prochain lancement, l'installateur ou le désinstallateur les remettra en place.",
        "Die gesicherten Originaldateien liegen hier:\n%s\nSchließen Sie das Spiel und alle Programme, die seine "
        "Dateien verwenden: Beim nächsten Start stellt das Installations- oder Deinstallationsprogramm sie wieder "
        "her.",
    },
    {
        "Windows не разрешает этому пользователю изменять папку игры:\n%s\n\nПродолжить от имени "
        "администратора? Windows спросит разрешение.",
        "Windows does not let this user change the game folder:\n%s\n\nContinue as administrator? Windows will "
        "ask for permission.",
        "Windows ne permet pas à cet utilisateur de modifier le dossier du jeu :\n%s\n\nContinuer en tant "
        "qu'administrateur ? Windows demandera l'autorisation.",
        "Windows erlaubt diesem Benutzer nicht, den Spielordner zu ändern:\n%s\n\nAls Administrator fortfahren? "
        "Windows wird um Erlaubnis fragen.",
    },
    {
        "Установка не запущена от имени администратора. В папке игры ничего не изменено.",
        "The installer was not started as administrator. Nothing in the game folder was changed.",
        "Le programme n'a pas été lancé en tant qu'administrateur. Rien n'a été modifié dans le dossier du jeu.",
        "Das Programm wurde nicht als Administrator gestartet. Im Spielordner wurde nichts geändert.",
    },
    {
        "В папке игры установлен Mod Loader. Установить мод как мод Mod Loader (рекомендуется: файлы игры "
        "останутся нетронутыми) или в файлы игры?",
        "This game folder runs Mod Loader. Install the mod as a Mod Loader mod (recommended: the game's files stay "
        "untouched) or into the game's files?",
        "Ce dossier de jeu utilise Mod Loader. Installer le mod comme mod de Mod Loader (recommandé : les fichiers "
        "du jeu restent intacts) ou dans les fichiers du jeu ?",
        "Dieser Spielordner verwendet Mod Loader. Den Mod als Mod-Loader-Mod installieren (empfohlen: die Dateien "
        "des Spiels bleiben unverändert) oder in die Dateien des Spiels?",
    },
    {
        "Как мод Mod Loader (рекомендуется)",
        "As a Mod Loader mod (recommended)",
        "Comme mod de Mod Loader (recommandé)",
        "Als Mod-Loader-Mod (empfohlen)",
    },
    {
        "В файлы игры",
        "Into the game's files",
        "Dans les fichiers du jeu",
        "In die Dateien des Spiels",
    },
    {
        "Запомнить ответ",
        "Remember my answer",
        "Retenir ma réponse",
        "Antwort merken",
    },
    {
        "В папке игры установлен Mod Loader, но этот мод будет установлен в файлы игры: %s.",
        "This game folder runs Mod Loader, but this mod is installed into the game's files: %s.",
        "Ce dossier de jeu utilise Mod Loader, mais ce mod est installé dans les fichiers du jeu : %s.",
        "Dieser Spielordner verwendet Mod Loader, aber dieser Mod wird in die Dateien des Spiels installiert: %s.",
    },
    {
        "настройки Mod Loader (modloader.ini) не загрузят новую папку мода (%s)",
        "Mod Loader's settings (modloader.ini) would not load a new mod folder (%s)",
        "les réglages de Mod Loader (modloader.ini) ne chargeraient pas un nouveau dossier de mod (%s)",
        "die Einstellungen von Mod Loader (modloader.ini) würden einen neuen Mod-Ordner nicht laden (%s)",
    },
    {
        "мод удаляет файлы из архива игры",
        "the mod removes entries from the game's archive",
        "le mod retire des fichiers de l'archive du jeu",
        "der Mod entfernt Dateien aus dem Archiv des Spiels",
    },
    {
        "мод удаляет файлы игры",
        "the mod deletes files of the game",
        "le mod supprime des fichiers du jeu",
        "der Mod löscht Dateien des Spiels",
    },
    {
        "мод правит текстовые файлы игры по правилам",
        "the mod edits text files of the game by rules",
        "le mod modifie des fichiers texte du jeu selon des règles",
        "der Mod ändert Textdateien des Spiels nach Regeln",
    },
    {
        "мод изменяет архив %s, а не models\\gta3.img",
        "the mod changes the archive %s, not models\\gta3.img",
        "le mod modifie l'archive %s, pas models\\gta3.img",
        "der Mod ändert das Archiv %s, nicht models\\gta3.img",
    },
    {
        "Mod Loader не загрузит файл %s из папки мода",
        "Mod Loader would not load the file %s from a mod folder",
        "Mod Loader ne chargerait pas le fichier %s depuis un dossier de mod",
        "Mod Loader würde die Datei %s nicht aus einem Mod-Ordner laden",
    },
    {
        "Mod Loader этого установщика служит только San Andreas",
        "this installer uses Mod Loader only for San Andreas",
        "cet installateur n'utilise Mod Loader que pour San Andreas",
        "dieses Installationsprogramm verwendet Mod Loader nur für San Andreas",
    },
    {
        "Mod Loader не прочтёт значение %s в строке настроек мода",
        "Mod Loader would not read the value %s in the mod's settings line",
        "Mod Loader ne lirait pas la valeur %s dans la ligne de réglages du mod",
        "Mod Loader würde den Wert %s in der Einstellungszeile des Mods nicht lesen",
    },
    {
        "строку настроек мода для %s нельзя записать так, чтобы Mod Loader прочёл её целиком",
        "the mod's settings line for %s cannot be written so that Mod Loader reads all of it",
        "la ligne de réglages du mod pour %s ne peut pas être écrite de sorte que Mod Loader la lise entière",
        "die Einstellungszeile des Mods für %s lässt sich nicht so schreiben, dass Mod Loader sie ganz liest",
    },
    {
        "файл %s взял бы плагин эффектов Mod Loader, а не плагин моделей",
        "Mod Loader's effects plugin, not its model plugin, would take the file %s",
        "le plugin d'effets de Mod Loader, et non celui des modèles, prendrait le fichier %s",
        "das Effekt-Plugin von Mod Loader, nicht sein Modell-Plugin, würde die Datei %s nehmen",
    },
    {
        "файл %s взял бы плагин спрайтов Mod Loader, а не плагин моделей",
        "Mod Loader's sprite plugin, not its model plugin, would take the file %s",
        "le plugin de sprites de Mod Loader, et non celui des modèles, prendrait le fichier %s",
        "das Sprite-Plugin von Mod Loader, nicht sein Modell-Plugin, würde die Datei %s nehmen",
    },
    {
        "путь к файлу %s в папке мода длиннее, чем допускает Mod Loader",
        "the path of the file %s in the mod folder would be longer than Mod Loader allows",
        "le chemin du fichier %s dans le dossier du mod dépasserait ce que Mod Loader permet",
        "der Pfad der Datei %s im Mod-Ordner wäre länger, als Mod Loader zulässt",
    },
    {
        "в папке мода два файла назывались бы %s, а Mod Loader берёт только один",
        "two files in the mod folder would be named %s, and Mod Loader takes only one",
        "deux fichiers du dossier du mod s'appelleraient %s, et Mod Loader n'en prend qu'un",
        "zwei Dateien im Mod-Ordner hießen %s, und Mod Loader nimmt nur eine davon",
    },
    {
        "нужный плагин Mod Loader отключён (%s)",
        "a Mod Loader plugin this needs is switched off (%s)",
        "un plugin de Mod Loader nécessaire est désactivé (%s)",
        "ein benötigtes Plugin von Mod Loader ist abgeschaltet (%s)",
    },
    {
        "С этой папкой игры сейчас работает другая установка или удаление мода. Дождитесь её окончания и "
        "попробуйте снова.",
        "Another installation or removal is running on this game folder. Wait until it has finished, then try again.",
        "Une autre installation ou désinstallation est en cours dans ce dossier du jeu. Attendez qu'elle soit "
        "terminée, puis réessayez.",
        "In diesem Spielordner läuft gerade eine andere Installation oder Deinstallation. Warten Sie, bis sie "
        "beendet ist, und versuchen Sie es dann erneut.",
    },
    {
        "Игра или другая программа использует файл, который нужно изменить. Закройте игру (и программу, которая "
        "держит файл) и попробуйте снова.\n\n%s",
        "The game or another program is using a file that must be changed. Close the game (and any program that "
        "holds the file), then try again.\n\n%s",
        "Le jeu ou un autre programme utilise un fichier qui doit être modifié. Fermez le jeu (et tout programme "
        "qui garde le fichier ouvert), puis réessayez.\n\n%s",
        "Das Spiel oder ein anderes Programm verwendet eine Datei, die geändert werden muss. Schließen Sie das "
        "Spiel (und jedes Programm, das die Datei geöffnet hält) und versuchen Sie es dann erneut.\n\n%s",
    },
    {
        "%s — это ссылка (символическая ссылка или соединение) на другое место. Установщик не изменяет ничего "
        "через ссылки внутри папки игры.",
        "%s is a link (a symbolic link or junction) to another place. The installer changes nothing through links "
        "inside the game folder.",
        "%s est un lien (lien symbolique ou jonction) vers un autre emplacement. Le programme ne modifie rien à "
        "travers les liens du dossier du jeu.",
        "%s ist eine Verknüpfung (symbolischer Link oder Abzweigung) an einen anderen Ort. Das "
        "Installationsprogramm ändert nichts über Verknüpfungen im Spielordner.",
    },
    {
        "Установка завершена, но её журнал отмены не удалось удалить. Он помечен как завершённый и ничего не "
        "отменит; его можно удалить вручную:\n%s",
        "The installation is complete, but its undo journal could not be deleted. It is marked as finished and will "
        "undo nothing; you may delete it:\n%s",
        "L'installation est terminée, mais son journal d'annulation n'a pas pu être supprimé. Il est marqué comme "
        "terminé et n'annulera rien ; vous pouvez le supprimer :\n%s",
        "Die Installation ist abgeschlossen, aber ihr Rückgängig-Protokoll konnte nicht gelöscht werden. Es ist als "
        "abgeschlossen markiert und macht nichts rückgängig; Sie können es löschen:\n%s",
    },
    {
        "Установка невозможна, в папке игры ничего не изменено.",
        "The installation cannot be done; nothing in the game folder was changed.",
        "L'installation est impossible ; rien n'a été modifié dans le dossier du jeu.",
        "Die Installation ist nicht möglich; im Spielordner wurde nichts geändert.",
    },
    {
        "Установка прервана из-за ошибки. Все изменения в папке игры отменены.",
        "The installation stopped because of an error. Every change to the game folder was undone.",
        "L'installation s'est arrêtée à cause d'une erreur. Toutes les modifications du dossier du jeu ont été "
        "annulées.",
        "Die Installation wurde wegen eines Fehlers abgebrochen. Alle Änderungen am Spielordner wurden rückgängig "
        "gemacht.",
    },
    {
        "Установка прервана из-за ошибки, и не все изменения удалось отменить.",
        "The installation stopped because of an error, and not every change could be undone.",
        "L'installation s'est arrêtée à cause d'une erreur, et toutes les modifications n'ont pas pu être annulées.",
        "Die Installation wurde wegen eines Fehlers abgebrochen, und nicht alle Änderungen konnten rückgängig "
        "gemacht werden.",
    },
    {
        "Ручная установка невозможна.",
        "The manual installation cannot be done.",
        "L'installation manuelle est impossible.",
        "Die manuelle Installation ist nicht möglich.",
    },
    {
        "Ручная установка выполнена не полностью: эти файлы и папки не удалось создать.",
        "The manual installation is incomplete: these files and folders could not be created.",
        "L'installation manuelle est incomplète : ces fichiers et dossiers n'ont pas pu être créés.",
        "Die manuelle Installation ist unvollständig: Diese Dateien und Ordner konnten nicht erstellt werden.",
    },
    {
        "Файлы мода и инструкция по установке (ReadMe) сохранены в папке:\n%s",
        "The mod's files and the installation instructions (ReadMe) were saved in this folder:\n%s",
        "Les fichiers du mod et les instructions d'installation (ReadMe) ont été enregistrés dans ce dossier :\n%s",
        "Die Dateien des Mods und die Installationsanleitung (ReadMe) wurden in diesem Ordner gespeichert:\n%s",
    },
    {
        "Такой папки нет:\n%s\n\nУкажите папку, в которую установлена игра.",
        "This folder does not exist:\n%s\n\nPlease choose the folder the game is installed in.",
        "Ce dossier n'existe pas :\n%s\n\nChoisissez le dossier dans lequel le jeu est installé.",
        "Diesen Ordner gibt es nicht:\n%s\n\nBitte wählen Sie den Ordner, in dem das Spiel installiert ist.",
    },
    {
        "Установщик не может прочитать собственный файл.",
        "The installer cannot read its own file.",
        "L'installateur ne peut pas lire son propre fichier.",
        "Das Installationsprogramm kann seine eigene Datei nicht lesen.",
    },
    {
        "В этом установщике нет мода: файл неполный или собран неправильно.",
        "This installer carries no mod: the file is incomplete or was built wrongly.",
        "Cet installateur ne contient aucun mod : le fichier est incomplet ou mal construit.",
        "Dieses Installationsprogramm enthält keinen Mod: Die Datei ist unvollständig oder falsch erstellt.",
    },
    {
        "Установщик повреждён (возможно, файл скачан не полностью). Скачайте его заново.",
        "The installer is damaged (perhaps it was not downloaded completely). Please download it again.",
        "L'installateur est endommagé (peut-être n'a-t-il pas été téléchargé entièrement). Téléchargez-le à "
        "nouveau.",
        "Das Installationsprogramm ist beschädigt (vielleicht wurde es nicht vollständig heruntergeladen). Bitte "
        "laden Sie es erneut herunter.",
    },
    {
        "Установщик не понял свою командную строку.",
        "The installer did not understand its command line.",
        "L'installateur n'a pas compris sa ligne de commande.",
        "Das Installationsprogramm hat seine Befehlszeile nicht verstanden.",
    },
    {
        "Установщик собран с ошибкой: в окне нет нужного элемента.",
        "The installer was built wrongly: a window lacks one of its controls.",
        "L'installateur a été mal construit : il manque à une fenêtre l'un de ses éléments.",
        "Das Installationsprogramm wurde fehlerhaft erstellt: Einem Fenster fehlt eines seiner Elemente.",
    },
    {
        "Файл мода %s неполон (обрезан, например, при прерванной загрузке): игра не сможет его прочитать и "
        "вылетит. Скачайте мод заново.",
        "The mod's file %s is incomplete (cut short, as by an interrupted download): the game could not read it "
        "and would crash. Download the mod again.",
        "Le fichier %s du mod est incomplet (tronqué, par exemple par un téléchargement interrompu) : le jeu ne "
        "pourrait pas le lire et planterait. Téléchargez le mod à nouveau.",
        "Die Datei %s des Mods ist unvollständig (abgeschnitten, etwa durch einen abgebrochenen Download): Das "
        "Spiel könnte sie nicht lesen und würde abstürzen. Laden Sie den Mod erneut herunter.",
    },
    {
        "Файл мода %s повреждён: его части не сходятся по размерам. Игра не сможет его прочитать и вылетит.",
        "The mod's file %s is damaged: its parts do not fit together. The game could not read it and would crash.",
        "Le fichier %s du mod est endommagé : ses parties ne s'emboîtent pas. Le jeu ne pourrait pas le lire et "
        "planterait.",
        "Die Datei %s des Mods ist beschädigt: Ihre Teile passen nicht zusammen. Das Spiel könnte sie nicht lesen "
        "und würde abstürzen.",
    },
    {
        "Файл мода %s не является тем, что обещает его имя (моделью, словарём текстур или файлом коллизий): "
        "игра не сможет его прочитать и вылетит.",
        "The mod's file %s is not what its name says (a model, a texture dictionary or a collision file): the "
        "game could not read it and would crash.",
        "Le fichier %s du mod n'est pas ce que son nom annonce (un modèle, un dictionnaire de textures ou un "
        "fichier de collision) : le jeu ne pourrait pas le lire et planterait.",
        "Die Datei %s des Mods ist nicht, was ihr Name verspricht (ein Modell, ein Texturwörterbuch oder eine "
        "Kollisionsdatei): Das Spiel könnte sie nicht lesen und würde abstürzen.",
    },
    {
        "Текстуры в файле мода %s сделаны для консольной или мобильной версии игры: версия для ПК не сможет их "
        "загрузить.",
        "The textures in the mod's file %s are made for a console or mobile version of the game: the PC game "
        "cannot load them.",
        "Les textures du fichier %s du mod sont faites pour une version console ou mobile du jeu : le jeu sur PC "
        "ne peut pas les charger.",
        "Die Texturen in der Datei %s des Mods sind für eine Konsolen- oder Mobilversion des Spiels gemacht: Die "
        "PC-Version kann sie nicht laden.",
    },
    {
        "Файл мода %s помечен как сделанный для другой версии игры, чем его содержимое (метку сменили без "
        "преобразования): игра прочитает его неправильно и вылетит.",
        "The mod's file %s is marked as made for another version of the game than its contents are (the mark was "
        "changed without converting them): the game would misread it and crash.",
        "Le fichier %s du mod est marqué comme fait pour une autre version du jeu que son contenu (la marque a été "
        "changée sans le convertir) : le jeu le lirait de travers et planterait.",
        "Die Datei %s des Mods ist als für eine andere Spielversion gemacht gekennzeichnet, als ihr Inhalt ist (die "
        "Kennzeichnung wurde geändert, ohne ihn umzuwandeln): Das Spiel würde sie falsch lesen und abstürzen.",
    },
    {
        "Игра запускает Mod Loader, и его моды содержат файлы, которые игра возьмёт вместо устанавливаемых, "
        "так что мод не будет виден в игре:%s\n\nПродолжить установку?",
        "The game runs Mod Loader, and its mods hold files the game will take in place of what this installs, so "
        "the mod will not show in the game:%s\n\nContinue the installation?",
        "Le jeu utilise Mod Loader, et ses mods contiennent des fichiers que le jeu prendra à la place de ce qui est "
        "installé, si bien que le mod ne sera pas visible dans le jeu :%s\n\nContinuer l'installation ?",
        "Das Spiel verwendet Mod Loader, und dessen Mods enthalten Dateien, die das Spiel anstelle des hier "
        "Installierten nimmt, sodass der Mod im Spiel nicht zu sehen ist:%s\n\nInstallation fortsetzen?",
    },
    {
        "Mod Loader: игра возьмёт файлы других модов вместо устанавливаемых:%s",
        "Mod Loader: the game takes files of other mods in place of what this installs:%s",
        "Mod Loader : le jeu prend des fichiers d'autres mods à la place de ce qui est installé :%s",
        "Mod Loader: Das Spiel nimmt Dateien anderer Mods anstelle des hier Installierten:%s",
    },
    {
        "Этот деинсталлятор удаляет мод только из своей игры: %s. Ничего не изменено.",
        "This uninstaller removes its mod from its own game only: %s. Nothing was changed.",
        "Ce programme de désinstallation ne retire son mod que de son propre jeu : %s. Rien n'a été modifié.",
        "Dieses Deinstallationsprogramm entfernt seinen Mod nur aus seinem eigenen Spiel: %s. Nichts wurde geändert.",
    },
    {
        "Мод этого деинсталлятора уже удалён: деинсталлятор (или его копия) больше не используется. Ничего не "
        "изменено.",
        "This uninstaller's mod has been removed already: the uninstaller (or a copy of it) cannot be used again. "
        "Nothing was changed.",
        "Le mod de ce programme de désinstallation a déjà été retiré : ce programme (ou une copie) ne peut plus "
        "servir. Rien n'a été modifié.",
        "Der Mod dieses Deinstallationsprogramms wurde bereits entfernt: Das Programm (oder eine Kopie davon) kann "
        "nicht erneut verwendet werden. Nichts wurde geändert.",
    },
    {
        "Мод удалён, но следующее после его установки изменила другая программа, и оно оставлено как есть:\n%s",
        "The mod was removed, but something else changed the following since it was installed, so they were left "
        "as they are:\n%s",
        "Le mod a été retiré, mais autre chose a modifié ce qui suit depuis son installation ; ces éléments ont été "
        "laissés tels quels :\n%s",
        "Der Mod wurde entfernt, aber etwas anderes hat seit der Installation Folgendes geändert; es blieb, wie es "
        "ist:\n%s",
    },
    {
        "Windows хранит копии этих файлов игры в папке VirtualStore, и игра читает копии, а не файлы в папке "
        "игры, так что изменения в папке игры не будут видны в игре:%s",
        "Windows keeps copies of these files of the game in the VirtualStore folder, and the game reads the "
        "copies, not the files in the game folder, so a change there would not show in the game:%s",
        "Windows conserve des copies de ces fichiers du jeu dans le dossier VirtualStore, et le jeu lit ces "
        "copies, pas les fichiers du dossier du jeu, si bien qu'une modification de ceux-ci ne se verrait pas "
        "dans le jeu :%s",
        "Windows bewahrt Kopien dieser Spieldateien im Ordner VirtualStore auf, und das Spiel liest diese "
        "Kopien, nicht die Dateien im Spielordner, sodass eine Änderung dort im Spiel nicht zu sehen wäre:%s",
    },
    {
        "Windows хранит копии этих файлов игры в папке VirtualStore, и игра читает именно их, а не файлы в "
        "папке игры:%s\n\nOK — внести изменения в эти копии, которые читает игра. Отмена — ничего не менять.",
        "Windows keeps copies of these files of the game in the VirtualStore folder, and the game reads them, "
        "not the files in the game folder:%s\n\nOK: make the changes in these copies, which the game reads. "
        "Cancel: change nothing.",
        "Windows conserve des copies de ces fichiers du jeu dans le dossier VirtualStore, et c'est elles que le "
        "jeu lit, pas les fichiers du dossier du jeu :%s\n\nOK : faire les modifications dans ces copies, que le "
        "jeu lit. Annuler : ne rien changer.",
        "Windows bewahrt Kopien dieser Spieldateien im Ordner VirtualStore auf, und das Spiel liest diese, nicht "
        "die Dateien im Spielordner:%s\n\nOK: Die Änderungen in diesen Kopien vornehmen, die das Spiel liest. "
        "Abbrechen: Nichts ändern.",
    },
    {
        "Деинсталлятор запущен с /UNINSTALLER=, но этот файл — не его собственный файл в папке Marvenko его "
        "игры: %s. Ничего не изменено.",
        "The uninstaller was started with /UNINSTALLER=, but that file is not its own file in its game's Marvenko "
        "folder: %s. Nothing was changed.",
        "Le programme de désinstallation a été lancé avec /UNINSTALLER=, mais ce fichier n'est pas le sien dans le "
        "dossier Marvenko de son jeu : %s. Rien n'a été modifié.",
        "Das Deinstallationsprogramm wurde mit /UNINSTALLER= gestartet, aber diese Datei ist nicht seine eigene im "
        "Marvenko-Ordner seines Spiels: %s. Nichts wurde geändert.",
    },
    {
        "Список установленных модов в папке Marvenko был повреждён или пропал; он восстановлен, и моды из него "
        "можно удалять как прежде:\n%s",
        "The list of installed mods in the Marvenko folder was damaged or missing; it has been restored, and the "
        "mods in it can be removed as before:\n%s",
        "La liste des mods installés du dossier Marvenko était endommagée ou manquante ; elle a été rétablie, et "
        "ses mods peuvent être retirés comme avant :\n%s",
        "Die Liste der installierten Mods im Marvenko-Ordner war beschädigt oder fehlte; sie wurde "
        "wiederhergestellt, und ihre Mods lassen sich wie bisher entfernen:\n%s",
    },
    {
        "После прерывания другая программа изменила эти файлы; они оставлены такими, какими она их оставила, а "
        "всё остальное возвращено на место:\n%s",
        "After the interruption another program changed these files; they were left as that program left them, "
        "and everything else was put back:\n%s",
        "Après l'interruption, un autre programme a modifié ces fichiers ; ils ont été laissés tels que ce "
        "programme les a laissés, et tout le reste a été remis en place :\n%s",
        "Nach der Unterbrechung hat ein anderes Programm diese Dateien geändert; sie blieben so, wie dieses "
        "Programm sie hinterlassen hat, und alles andere wurde wiederhergestellt:\n%s",
    },
    {
        "Установка или удаление завершены, но журнал отмены не удалось завершить и удалить. Следующий запуск "
        "установщика или деинсталлятора завершит его; он ничего не отменит:\n%s",
        "The installation or removal is complete, but its undo journal could not be finished and deleted. The next "
        "start of the installer or the uninstaller finishes it; it undoes nothing:\n%s",
        "L'installation ou la désinstallation est terminée, mais son journal d'annulation n'a pas pu être achevé et "
        "supprimé. Le prochain lancement de l'installateur ou du programme de désinstallation l'achèvera ; il "
        "n'annulera rien :\n%s",
        "Die Installation oder Deinstallation ist abgeschlossen, aber ihr Rückgängig-Protokoll konnte nicht "
        "abgeschlossen und gelöscht werden. Der nächste Start des Installations- oder Deinstallationsprogramms "
        "schließt es ab; es macht nichts rückgängig:\n%s",
    },
    {
        "Ошибка! Нет доступа к файлу %s !!!",
        "Error! No access to the file %s !!!",
        "Erreur ! Pas d'accès au fichier %s !!!",
        "Fehler! Kein Zugriff auf die Datei %s !!!",
    },
    {
        "Этот мод уже установлен на эту модель: сначала он будет удалён, затем установлен заново.",
        "This mod is already installed on this model: it is taken out first and then installed again.",
        "Ce mod est déjà installé sur ce modèle : il est d'abord retiré, puis installé à nouveau.",
        "Dieser Mod ist auf diesem Modell bereits installiert: Er wird zuerst entfernt und dann neu installiert.",
    },
    {
        "На этой модели уже установлен другой мод: %s. Он останется: этот мод встанет поверх него, а когда "
        "этот мод удалят, он вернётся.",
        "Another mod is already installed on this model: %s. It stays: this mod goes on top of it, and it comes "
        "back when this mod is removed.",
        "Un autre mod est déjà installé sur ce modèle : %s. Il reste : ce mod se place par-dessus, et il revient "
        "quand ce mod est retiré.",
        "Auf diesem Modell ist bereits ein anderer Mod installiert: %s. Er bleibt: Dieser Mod kommt darüber, und "
        "er kehrt zurück, wenn dieser Mod entfernt wird.",
    },
    {
        "На этой модели уже установлены другие моды: %s. Они останутся: этот мод встанет поверх них, а когда "
        "этот мод удалят, они вернутся.",
        "Other mods are already installed on this model: %s. They stay: this mod goes on top of them, and they "
        "come back when this mod is removed.",
        "D'autres mods sont déjà installés sur ce modèle : %s. Ils restent : ce mod se place par-dessus, et ils "
        "reviennent quand ce mod est retiré.",
        "Auf diesem Modell sind bereits andere Mods installiert: %s. Sie bleiben: Dieser Mod kommt darüber, und "
        "sie kehren zurück, wenn dieser Mod entfernt wird.",
    },
    {
        "Другой мод на этой модели останется установленным: %s.",
        "Another mod on this model stays installed: %s.",
        "Un autre mod de ce modèle reste installé : %s.",
        "Ein anderer Mod auf diesem Modell bleibt installiert: %s.",
    },
    {
        "Другие моды на этой модели останутся установленными: %s.",
        "Other mods on this model stay installed: %s.",
        "D'autres mods de ce modèle restent installés : %s.",
        "Andere Mods auf diesem Modell bleiben installiert: %s.",
    },
    {
        "«%s»",
        "\"%s\"",
        "« %s »",
        "„%s“",
    },
    {
        "и ещё %s",
        "and %s more",
        "et %s autres",
        "und %s weitere",
    },
};

// The table leaves its row count to the initialisers, so a missing or surplus row would otherwise
// compile and shift or overrun the lookup. Enumerators count from 0, hence the + 1: a last
// enumerator of value 2 needs 3 rows. This holds only while more_mods is the last enumerator; one
// added after it has to take its place here. Only the number is compared: two rows in the wrong
// order still compile and show the wrong message, so a new text goes in at the same position in
// the enum and in the table. A row with too few languages also compiles, and its last columns are
// then empty.
static_assert(std::size(kExtraTexts) == static_cast<std::size_t>(ExtraText::more_mods) + 1);

}  // namespace

// Builds the finished message in the given language. Only the two characters %s are special: this
// is not printf, so a lone percent sign in a row stays as it is and needs no doubling. There is
// one detail per call, and it goes into every %s of the pattern; a text that needs two different
// values does not fit this function. For a row without %s the detail is ignored. Translations may
// place %s wherever their grammar wants it, but a column that leaves it out loses the detail in
// that language without any error.
std::string extra_text(int language, ExtraText which, const std::string& detail) {
    // An index outside the known languages falls back to Russian instead of reading beyond the
    // row. The parameter is a copy, so the caller's value does not change. Only the language is
    // checked here; `which` is used as it comes and must be a real enumerator, which the assertion
    // on the row count then covers.
    if (!is_valid_language(language)) language = kRussian;
    // The columns follow the language indexes, Russian first, then English, French and German; a
    // new order of the languages would need the same new order in every row. The pattern is copied
    // because the table is constant and the replacement below edits the text in place.
    std::string text(kExtraTexts[static_cast<int>(which)][language]);
    // The search resumes behind the inserted detail, not at its start, so a detail that holds %s
    // itself is shown literally. With the quote row and the detail 100%s, the placeholder is at 1
    // and the next search starts at 1 + 5 = 6, the closing quote, and finds nothing. Starting
    // again at 1 would find the %s inside the detail and replace it forever. When a row ends in
    // %s, the next search starts exactly at the end of the text, which find allows and answers
    // with npos.
    for (std::size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + detail.size())) {
        // The 2 is the length of %s; the detail may be shorter or longer, and the rest of the text
        // moves to fit. For the English quote row and the detail Car, the 4 characters "%s" become
        // the 5 characters "Car". An empty detail just removes the placeholder. Nothing is added
        // around the detail: rows that end in a colon directly followed by %s, such as those that
        // list files of other mods or VirtualStore copies, show a line break or space there only
        // if the detail begins with one, while rows with \n%s bring the break themselves.
        text.replace(at, 2, detail);
    }
    // The result owns its characters, so it stays valid and may be changed by the caller without
    // any tie to the table or to the detail.
    return text;
}

// The form for callers that want the language currently in use. The language is asked for on each
// call and not remembered here, so a message already built keeps its language and has to be
// requested again after a change.
std::string extra_text(ExtraText which, const std::string& detail) {
    // The index goes through the same validity check as one given by a caller, so an unknown
    // current language also ends in Russian text.
    return extra_text(language_index(), which, detail);
}

}  // namespace mv
