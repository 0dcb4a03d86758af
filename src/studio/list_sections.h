// The lists of a mod's manifest as the studio's pages edit them, each described by one row: its
// list and its Add and Remove buttons, how a line is drawn from an item, the detail fields beside
// the list (the control, the item's value it holds, how the value is shown and taken back: text,
// a code's line, a check box, or shown only) and how Add makes items. StudioPresenter holds the
// table of rows (StudioPresenter::sections) and binds each row once; a row's behaviour that is no
// plain list editing is a hook of it, a member function of the presenter.
//
// A row is written typed, over its item (ModelFile, SettingsLine, ...): typed() checks at compile
// time that each field's value belongs to the item the row lists, and makes the row the editor
// binds, which no longer knows the item's type. A list's lines are its items one for one, in their
// order (the rules list: every edit's rules in turn), so a line's index is its item's.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "studio/document.h"
#include "studio/studio_window.h"

namespace mv::studio {

class StudioPresenter;
struct FileKind;

// How a detail field shows an item's value and takes it back: an edit box's text, a choice box's
// line (a code's value), a check box, or a label that only shows.
enum class FieldKind { text, choice, check, shown };

struct DetailField {
    Control* StudioControls::*control;
    FieldKind kind;
    // The item's key a finding's place names it by ("name"; "pattern" for "rules[2].pattern"); a
    // finding at another key of the item selects the row's focus.
    std::string_view key;
};

struct ListSection {
    Section section;  // the manifest's list, whose key a finding's place names
    StudioPage page;
    Control* StudioControls::*list;
    Control* StudioControls::*add;
    Control* StudioControls::*remove;
    // How Add makes items: from the files an Open dialog gives (its title and the kind it offers,
    // and any file), each taken in by `file`; or one new item, made by `item`.
    struct Adding {
        StudioText title{};
        const FileKind* kind = nullptr;
        std::optional<std::size_t> (StudioPresenter::*file)(const std::string& path) = nullptr;
        std::optional<std::size_t> (StudioPresenter::*item)() = nullptr;
    } adding;
    // What a finding at an item selects when it names no field's key; none: the list.
    Control* StudioControls::*focus = nullptr;
    // The preview shows the list: its changes make the preview again.
    bool face = false;
    // Shows what the row has beside its fields for the chosen item (or none).
    void (StudioPresenter::*shown)(std::optional<std::size_t> line) = nullptr;
    // The list's line a finding's place stands on; none: its index.
    int (*line_of)(const ModDocument&, const FieldPlace&) = nullptr;

    // Made from the row's items by typed(): the fields, the lines, the chosen item shown in the
    // fields (none: empty) and taken back from them, and an item removed.
    std::vector<DetailField> fields{};
    std::function<std::vector<std::string>(const ModDocument&)> lines{};
    std::function<void(const ModDocument*, std::optional<std::size_t>, const StudioControls&)> show{};
    std::function<void(ModDocument&, std::size_t, const StudioControls&)> take{};
    std::function<void(ModDocument&, std::size_t)> erase{};
};

// A list's items as the document gives them, sets one and removes one, by the list's line.
template <class Item>
struct Items {
    std::vector<Item> (*all)(const ModDocument&);
    void (*set)(ModDocument&, std::size_t, const Item&);
    void (*erase)(ModDocument&, std::size_t);
};

// A list whose lines are the manifest list's items one for one.
template <auto All, auto Set, Section S>
auto listed() {
    using Item = typename std::invoke_result_t<decltype(All), const ModDocument&>::value_type;
    return Items<Item>{[](const ModDocument& d) { return (d.*All)(); },
                       [](ModDocument& d, std::size_t i, const Item& item) { (d.*Set)(i, item); },
                       [](ModDocument& d, std::size_t i) { d.remove(S, i); }};
}

// A detail field over one value of an item: shown (no item: empty), taken back (none: shown only).
template <class Item>
struct Field {
    DetailField where;
    std::function<void(const Item*, Control&)> show;
    std::function<void(Item&, const Control&)> take;
};

template <class Item>
Field<Item> text_field(Control* StudioControls::*control, std::string Item::*value, std::string_view key = {},
                       std::string (*taken)(std::string) = nullptr) {
    return {{control, FieldKind::text, key}, [value](const Item* i, Control& to) { to.set_caption(i ? i->*value : std::string()); },
            [value, taken](Item& i, const Control& from) { i.*value = taken ? taken(from.caption()) : from.caption(); }};
}

template <class Item>
Field<Item> shown_field(Control* StudioControls::*control, std::string Item::*value) {
    return {{control, FieldKind::shown, {}}, [value](const Item* i, Control& to) { to.set_caption(i ? i->*value : std::string()); },
            nullptr};
}

// A code chosen by its line; no line chosen leaves it as it is.
template <class Item, class Code>
Field<Item> choice_field(Control* StudioControls::*control, Code Item::*value) {
    return {{control, FieldKind::choice, {}},
            [value](const Item* i, Control& to) { to.set_selected(i ? static_cast<int>(i->*value) : -1); },
            [value](Item& i, const Control& from) {
                if (from.selected() >= 0) i.*value = static_cast<Code>(from.selected());
            }};
}

template <class Item>
Field<Item> check_field(Control* StudioControls::*control, bool Item::*value) {
    return {{control, FieldKind::check, {}}, [value](const Item* i, Control& to) { to.set_checked(i && i->*value); },
            [value](Item& i, const Control& from) { i.*value = from.checked(); }};
}

// A detail field over an item that is its text (a path).
Field<std::string> whole_text_field(Control* StudioControls::*control);

// A row with its items, their lines and its fields made into the row the editor binds.
template <class Item>
ListSection typed(ListSection row, Items<Item> items, std::type_identity_t<std::string (*)(const Item&)> line,
                  std::vector<Field<Item>> fields) {
    for (const Field<Item>& f : fields) row.fields.push_back(f.where);
    row.lines = [items, line](const ModDocument& d) {
        std::vector<std::string> out;
        for (const Item& item : items.all(d)) out.push_back(line(item));
        return out;
    };
    row.show = [items, fields](const ModDocument* d, std::optional<std::size_t> at, const StudioControls& c) {
        std::optional<Item> item;
        if (d && at) {
            auto all = items.all(*d);
            if (*at < all.size()) item = std::move(all[*at]);
        }
        for (const Field<Item>& f : fields) f.show(item ? &*item : nullptr, *(c.*f.where.control));
    };
    row.take = [items, fields](ModDocument& d, std::size_t at, const StudioControls& c) {
        auto all = items.all(d);
        if (at >= all.size()) return;
        Item item = std::move(all[at]);
        for (const Field<Item>& f : fields)
            if (f.take) f.take(item, *(c.*f.where.control));
        items.set(d, at, item);
    };
    row.erase = items.erase;
    return row;
}

// A line break typed into the box is no part of a settings line.
std::string without_line_breaks(std::string text);

// The rules list has a line for each rule of each text edit, in order; a rule's file is its edit's.
struct RuleLine {
    std::string path;
    MatchCode match = MatchCode::begins;
    ActionCode action = ActionCode::replace;
    std::string pattern;
    std::string new_text;
};
// The rules as that list's items; an edit goes with its last rule.
const Items<RuleLine>& rule_lines();
// The (text edit, rule) a line of the rules list stands for; none past the last.
std::optional<std::pair<std::size_t, std::size_t>> rule_at(const std::vector<TextEdit>& edits, std::size_t line);
// The line that rule `rule` of text edit `edit` stands on.
std::size_t rule_line(const ModDocument& d, std::size_t edit, std::size_t rule);
// The line a finding at "text_edits[0].rules[2].pattern" stands on (rule 2 of edit 0); -1: none.
int rule_line_of(const ModDocument& d, const FieldPlace& place);

// Whether a finding's key within an item ("name", "rules[2].pattern") names a field's key.
bool names_key(std::string_view key, std::string_view field);

}  // namespace mv::studio
