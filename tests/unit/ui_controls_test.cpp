// The controls of an editing window in the window model, on the fake backend: lists and their
// chosen line, the user's changes told apart from the program's, files dropped on a window, the
// keyboard over buttons, lists and text boxes, and what the file dialogs hand back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_backend.h"
#include "ui/file_dialog.h"
#include "ui/model.h"

namespace mv::ui {
namespace {

using Lines = std::vector<std::string>;

// Each row starts from a fresh list with index 1 chosen, runs one action and checks the index
// left. -1 stands for no chosen line.
TEST(UiControls, TheChosenLineStaysAmongTheLines) {
    struct Case {
        const char* what;
        std::function<void(Control&)> act;  // on a list of three lines with the second chosen
        int selected;
    };
    // An index past the end lands on the last line (5 or 9 of three lines gives 2), and one below
    // zero gives -1. New lines keep the index, not the text: after {"x", "y"} index 1 is still
    // chosen though "b" is gone, while {"x"} has no index 1 and the choice is dropped.
    const Case cases[] = {
        {"past the end", [](Control& c) { c.set_selected(5); }, 2},
        {"before the start", [](Control& c) { c.set_selected(-7); }, -1},
        {"the user past the end", [](Control& c) { c.take_selection(9); }, 2},
        {"lines that still hold it", [](Control& c) { c.set_items({"x", "y"}); }, 1},
        {"lines that no longer hold it", [](Control& c) { c.set_items({"x"}); }, -1},
        {"no lines at all",
         [](Control& c) {
             c.set_items({});
             // With no lines there is no last one to fall back to, so even 0 ends as -1.
             c.set_selected(0);
         },
         -1},
    };
    for (const Case& k : cases) {
        FakeBackend backend;
        Form form(backend, "TEdit", "Edit", {300, 200});
        Control& list = form.add("Files", ControlKind::list_box, {0, 0, 100, 100});
        list.set_items({"a", "b", "c"});
        list.set_selected(1);
        k.act(list);
        EXPECT_EQ(list.selected(), k.selected) << k.what;
    }
}

// Runs the same kinds of change twice, first through the setters and then as the user would make
// them, with one shared log. The log must still be empty after the first half, so anything in it
// later comes from the user's half.
TEST(UiControls, OnChangeTellsTheUsersChangesOnly) {
    FakeBackend backend;
    Form form(backend, "TEdit", "Edit", {300, 200});
    Control& name = form.add("Name", ControlKind::edit, {0, 0, 100, 20});
    Control& files = form.add("Files", ControlKind::list_box, {0, 30, 100, 60});
    Control& game = form.add("Game", ControlKind::combo_box, {0, 100, 100, 20});
    Control& backup = form.add("Backup", ControlKind::check_box, {0, 130, 100, 20});
    form.set_tab_order({&name, &files, &game, &backup});
    std::vector<std::string> told;
    for (Control* c : {&name, &files, &game, &backup}) {
        c->on_change = [&](Control& sender) { told.push_back(sender.name()); };
    }
    backup.on_click = [&](Control&) { told.push_back("Backup clicked"); };

    // The program's own changes.
    name.set_caption("Sports car");
    files.set_items({"car.dff", "car.txd"});
    files.set_selected(0);
    game.set_items({"III", "VC", "SA"});
    game.set_selected(2);
    // Silent like the other setters, and it also sets the starting state: Space further down turns
    // the tick off again.
    backup.set_checked(true);
    EXPECT_TRUE(told.empty());

    // The user's, each taken over before it is told.
    user_types(name, "Sports car 2");
    user_chooses(files, 1);
    user_chooses(game, 0);
    // key_down acts on the control the keyboard is on, so the check box has to be made the target
    // before Space is sent.
    form.set_key_target(&backup);
    form.key_down(Key::space);
    // The order matters as well as the names: for the check box, on_click runs before on_change.
    EXPECT_EQ(told, (Lines{"Name", "Files", "Game", "Backup clicked", "Backup"}));
    EXPECT_EQ(name.caption(), "Sports car 2");
    EXPECT_EQ(files.selected(), 1);
    EXPECT_EQ(game.selected(), 0);
    EXPECT_FALSE(backup.checked());
}

TEST(UiControls, DroppedFilesReachTheWindowThatAcceptsThem) {
    FakeBackend backend;
    Form form(backend, "TEdit", "Edit", {300, 200});
    std::vector<std::string> got;
    // Starts at -1, which no drop here uses, so it shows whether the handler ran. The empty drop
    // needs this: its handler would assign an empty list, and got alone would look untouched.
    int at_x = -1, at_y = -1;
    form.on_files_dropped = [&](Form&, const std::vector<std::string>& paths, int x, int y) {
        got = paths;
        at_x = x, at_y = y;
    };
    const Lines dropped{"C:\\mods\\car.dff", "C:\\mods\\car.txd"};
    form.drop_files(dropped, 5, 6);
    EXPECT_TRUE(got.empty()) << "told before the window accepts files";

    form.set_accepts_files(true);
    form.drop_files({}, 7, 8);
    EXPECT_EQ(at_x, -1) << "an empty drop told";
    form.drop_files(dropped, 40, 50);
    EXPECT_EQ(got, dropped);
    EXPECT_EQ(at_x, 40);
    EXPECT_EQ(at_y, 50);
}

// The label is put in the tab order on purpose: it must be passed over like a disabled button.
TEST(UiControls, TheKeyboardAndPointerReachEnabledControlsOnly) {
    FakeBackend backend;
    Form form(backend, "TEdit", "Edit", {300, 200});
    Control& name = form.add("Name", ControlKind::edit, {0, 0, 100, 20});
    Control& add = form.add("Add", ControlKind::button, {110, 0, 60, 20});
    Control& files = form.add("Files", ControlKind::list_box, {0, 30, 100, 60});
    Control& game = form.add("Game", ControlKind::combo_box, {0, 100, 100, 20});
    Control& caption = form.add("Caption", ControlKind::label, {0, 130, 100, 20});  // nothing to do
    form.set_tab_order({&name, &add, &files, &game, &caption});
    // Presses the key and notes the target after each step. The target is the form's own, so one
    // walk goes on from where the last one stopped.
    auto walk = [&](Key k, int steps) {
        std::vector<std::string> reached;
        for (int i = 0; i < steps; ++i) {
            form.key_down(k);
            reached.push_back(form.key_target() ? form.key_target()->name() : "-");
        }
        return reached;
    };
    // With no target yet, the first Tab lands on Name; the fifth passes over the label and wraps
    // round to Name. Going back from there wraps to Game, then Files.
    EXPECT_EQ(walk(Key::tab, 5), (Lines{"Name", "Add", "Files", "Game", "Name"}));
    EXPECT_EQ(walk(Key::back_tab, 2), (Lines{"Game", "Files"}));

    // Disabled, a button is skipped by the keyboard, not clicked by the pointer and not pressed
    // by Enter as the default control.
    int clicks = 0;
    add.on_click = [&](Control&) { ++clicks; };
    form.set_default_control(&add);
    add.set_enabled(false);
    form.set_key_target(&name);
    EXPECT_EQ(walk(Key::tab, 2), (Lines{"Files", "Game"}));
    // The point (120, 10) lies inside Add, which spans 110 to 170 across and 0 to 20 down.
    form.mouse_down(120, 10);
    form.mouse_up(120, 10);
    // The walk ended on Game, so the keyboard is put back on the text box before Enter is tried.
    form.set_key_target(&name);
    EXPECT_FALSE(form.key_down(Key::enter));
    EXPECT_EQ(clicks, 0);
    add.set_enabled(true);
    form.mouse_down(120, 10);
    form.mouse_up(120, 10);
    form.set_key_target(&name);
    form.key_down(Key::enter);
    // Nothing was counted while the button was disabled, so the two are one click by the pointer
    // and one by Enter from the text box.
    EXPECT_EQ(clicks, 2);
}

// Enter, Space and the arrows over the control the keyboard is on: which control each presses,
// and which keys the control keeps (key_down answers false and the window does nothing).
TEST(UiControls, KeysOverButtonsListsAndTextBoxes) {
    struct Case {
        ControlKind kind;
        bool multi_line;
        Key key;
        bool taken;
        const char* pressed;  // the control whose on_click ran, "" for none
    };
    // Enter presses a button or list box itself, but from a combo box or single-line edit it goes
    // to the default control, Save. A multi-line edit keeps Enter, as it keeps Space and the
    // arrows.
    const Case cases[] = {
        {ControlKind::button, false, Key::enter, true, "Target"},
        {ControlKind::button, false, Key::space, true, "Target"},
        {ControlKind::list_box, false, Key::enter, true, "Target"},
        {ControlKind::list_box, false, Key::space, false, ""},
        {ControlKind::list_box, false, Key::down, false, ""},
        {ControlKind::combo_box, false, Key::enter, true, "Save"},
        {ControlKind::combo_box, false, Key::up, false, ""},
        {ControlKind::edit, false, Key::enter, true, "Save"},
        {ControlKind::edit, true, Key::enter, false, ""},
        {ControlKind::edit, true, Key::space, false, ""},
        {ControlKind::edit, true, Key::down, false, ""},
    };
    for (const Case& k : cases) {
        FakeBackend backend;
        Form form(backend, "TEdit", "Edit", {300, 200});
        Control& target = form.add("Target", k.kind, {0, 0, 100, 60});
        target.set_multi_line(k.multi_line);
        Control& save = form.add("Save", ControlKind::button, {0, 100, 60, 20});
        std::string pressed;
        for (Control* c : {&target, &save}) c->on_click = [&](Control& sender) { pressed = sender.name(); };
        form.set_tab_order({&target, &save});
        // Arrow walking is on so that the Up and Down rows mean something: the list, combo box and
        // multi-line edit must keep those keys even then.
        form.set_arrow_walk(true);
        form.set_default_control(&save);
        form.set_key_target(&target);
        // k refers into the array, so the pointer difference is the row's index; a copy in the
        // loop would break this.
        const std::string what = "row " + std::to_string(&k - cases);
        EXPECT_EQ(form.key_down(k.key), k.taken) << what;
        EXPECT_EQ(pressed, k.pressed) << what;
        // The keyboard stays on the target in each row, also where Enter pressed Save.
        EXPECT_EQ(form.key_target(), &target) << what;
    }
}

// A single part is already a full path. With more, the first is the folder and the others are
// names to join to it, so three parts give two files. A folder that already ends in a backslash
// gets no second one.
TEST(UiFileDialog, ChosenFilesFromTheDialogsAnswer) {
    struct Case {
        Lines parts;
        Lines files;
    };
    const Case cases[] = {
        {{}, {}},
        {{"C:\\mods\\car.dff"}, {"C:\\mods\\car.dff"}},
        {{"C:\\mods", "car.dff", "car.txd"}, {"C:\\mods\\car.dff", "C:\\mods\\car.txd"}},
        {{"C:\\", "car.dff", "car.txd"}, {"C:\\car.dff", "C:\\car.txd"}},  // a drive's root
    };
    for (const Case& k : cases) EXPECT_EQ(chosen_files(k.parts), k.files) << k.parts.size() << " parts";
}

// Only the first pattern of the first filter counts, and only in the form "*." plus a plain
// extension: "*.dff;*.txd;*.col" gives "dff". A wildcard extension, a second dot or a fixed file
// name gives none, and a later filter is not tried instead.
TEST(UiFileDialog, DefaultExtensionFromTheFirstPattern) {
    struct Case {
        std::vector<Backend::FileFilter> filters;
        std::string extension;
    };
    const Case cases[] = {
        {{}, ""},
        {{{"Model files", "*.dff;*.txd;*.col"}, {"All files", "*.*"}}, "dff"},
        {{{"All files", "*.*"}, {"Model files", "*.dff"}}, ""},
        {{{"Anything", "*"}}, ""},
        {{{"Backups", "*.dff.bak"}}, ""},
        {{{"Readme", "readme.txt"}}, ""},
    };
    for (const Case& k : cases)
        EXPECT_EQ(default_extension(k.filters), k.extension)
            << (k.filters.empty() ? std::string("none") : k.filters.front().patterns);
}

}  // namespace
}  // namespace mv::ui
