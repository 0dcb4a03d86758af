/*
 * Builds the installer's main window again at each show, from the mod's face and the pictures
 * handed over earlier. Those pictures belong to the preview and outlive each window, so one that
 * arrives late is seen from the next show on. Closing only hides the window, which keeps its
 * position readable for the next show.
 */
#include "studio/preview.h"

#include <algorithm>

#include "language/language.h"

namespace mv::studio {

ui::Rect preview_place(const ui::Rect& studio, ui::Size preview, const ui::Rect& work) {
    constexpr int kGap = 8;
    // The inner max keeps the upper bound from falling below the lower one, which clamp requires.
    // A preview 700 high in a work area from 0 to 600 gets top 0, not -100.
    const int top = std::clamp(studio.top, work.top, std::max(work.top, work.bottom() - preview.height));
    int left = work.left;
    // With the studio ending at 900, a preview 640 wide and a work area ending at 1600, 900 + 8 +
    // 640 = 1548 fits, so left is 908.
    if (studio.right() + kGap + preview.width <= work.right())
        left = studio.right() + kGap;
    else if (studio.left - kGap - preview.width >= work.left)
        left = studio.left - kGap - preview.width;
    return {left, top, preview.width, preview.height};
}

void StudioPreview::hand_over_picture(int row, ui::Picture picture) {
    if (row >= 0 && row < kVehicleCount) pictures_[static_cast<std::size_t>(row)] = std::move(picture);
}

void StudioPreview::show(const ui::ModFace& face, int language, const ui::Rect& beside) {
    std::optional<std::pair<int, int>> place;
    if (window_) place = std::make_pair(window_->left(), window_->top());
    // The old window goes first: the new one is made as the installer makes its own, once.
    window_.reset();
    // Reset while no window exists, since each window is constructed over these members.
    state_ = {};
    // The automatic installation, as a player first sees it.
    state_.install_type = kAutomaticInstall;
    shadows_ = {};
    ui::LanguageAccess texts{[](unsigned index) { set_language_index(static_cast<int>(index)); },
                             [](int n) { return std::string(lang_text(n)); }};
    window_ = std::make_unique<ui::MainWindow>(backend_, state_, texts, shadows_);
    ui::MainWindow& w = *window_;
    // The pictures' paths are the author's files themselves.
    w.expand_environment = [](const std::string& path) { return path; };
    ui::present_mod(w, state_, face);
    for (int row = 0; row < kVehicleCount; ++row)
        if (pictures_[static_cast<std::size_t>(row)]) w.hand_over_picture(row, pictures_[static_cast<std::size_t>(row)]);
    w.show_initial_model_picture();
    // Idle: what would install, choose a model or leave the program.
    const ui::MainControls& c = w.layout();
    for (ui::ButtonId id : {ui::ButtonId::finish, ui::ButtonId::change})
        for (ui::Control* part : {w.button(id).label, w.button(id).normal, w.button(id).highlight}) part->on_click = nullptr;
    w.button(ui::ButtonId::exit).label->on_click = [this](ui::Control&) { close(); };
    w.on_close = [this](ui::Form&) { close(); };
    for (ui::Control* link : {c.Label_author, c.Label_uploader, c.Label8, c.Label_about_toolbar}) link->on_click = nullptr;
    for (ui::Control* thumb : c.thumbnails()) thumb->on_click = nullptr;
    // Needs the new window's size, so it can't be worked out before the window is made.
    if (!place) {
        const ui::Rect at = preview_place(beside, w.client_size(), backend_.work_area());
        place = std::make_pair(at.left, at.top);
    }
    w.set_position(place->first, place->second);
    w.start_fade_in();
    w.change_language(static_cast<unsigned>(language));
    w.show();
}

void StudioPreview::close() {
    // Hidden, not destroyed: this runs from the window's own exit and close handlers.
    if (window_) window_->hide();
}

}  // namespace mv::studio
