// The two values a person gives, as the code below takes them: the chosen model's forms and the
// game folder's paths, each made once.
#include <gtest/gtest.h>

#include "install/chosen_model.h"
#include "install/game_folder.h"

namespace mv {
namespace {

TEST(ChosenModel, EveryFormComesFromWhereTheChoiceIsMade) {
    struct Case {
        const char* what;
        ChosenModel model;
        const char* name;   // UTF-8
        const char* bytes;  // Windows-1251
        bool in_catalogue;
    };
    const Case cases[] = {
        {"a picker's row", ChosenModel::of_row(find_vehicle_index("Infernus")), "Infernus", "Infernus", true},
        {"a switch's name", ChosenModel::named("Infernus"), "Infernus", "Infernus", true},
        {"a Cyrillic name", ChosenModel::named("\xd0\x81\xd0\xb6\xd0\xb8\xd0\xba \xd1\x91"),
         "\xd0\x81\xd0\xb6\xd0\xb8\xd0\xba \xd1\x91", "\xa8\xe6\xe8\xea \xb8", false},
        {"a package's own bytes", ChosenModel::from_bytes("\xa8\xe6\xe8\xea \xb8"),
         "\xd0\x81\xd0\xb6\xd0\xb8\xd0\xba \xd1\x91", "\xa8\xe6\xe8\xea \xb8", false},
        {"a name that differs in case only", ChosenModel::named("infernus"), "infernus", "infernus", false},
        {"a row outside the catalogue", ChosenModel::of_row(kVehicleCount), "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.model.name(), c.name);
        EXPECT_EQ(c.model.bytes(), c.bytes);
        EXPECT_EQ(c.model.record() != nullptr, c.in_catalogue);
        if (c.model.record()) {
            EXPECT_EQ(std::string(c.model.record()->display_name), c.name);
        }
    }
}

TEST(GameFolder, PathsFollowTheFolderAsTyped) {
    struct Case {
        const char* folder;
        const char* archive;     // models\gta3.img
        const char* loose;       // data\note.txt
        const char* marvenko;
    };
    const Case cases[] = {
        {"D:\\Games\\GTA", "D:\\Games\\GTA\\models\\gta3.img", "D:\\Games\\GTA\\data\\note.txt",
         "D:\\Games\\GTA\\Marvenko"},
        // A drive's root with its backslash: none more before an archive, a second one before a
        // loose file and the Marvenko folder, as the folder was typed.
        {"C:\\", "C:\\models\\gta3.img", "C:\\\\data\\note.txt", "C:\\\\Marvenko"},
        {"D:\\Games\\GTA\\", "D:\\Games\\GTA\\models\\gta3.img", "D:\\Games\\GTA\\\\data\\note.txt",
         "D:\\Games\\GTA\\\\Marvenko"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const GameFolder g(c.folder, kSanAndreas);
        EXPECT_EQ(g.archive("models\\gta3.img"), c.archive);
        EXPECT_EQ(g.game_archive(), c.archive);
        EXPECT_EQ(g.loose("data\\note.txt"), c.loose);
        EXPECT_EQ(g.marvenko(), c.marvenko);
        EXPECT_EQ(g.uninstaller("E:\\dl\\mod445.exe", ChosenModel::named("Infernus")),
                  std::string(c.marvenko) + "\\Uninstall mod445 Infernus.exe");
    }
}

}  // namespace
}  // namespace mv
