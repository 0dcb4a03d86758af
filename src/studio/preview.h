// The preview: the installer's own main window, made by the installer's code from the mod being
// made (its texts, its model with the model's picture, its pictures in the gallery) in the chosen
// language, as a player will see it. It is made anew for every change, as the installer makes it
// once from its package; it installs nothing (its buttons that would are idle) and its exit button
// only closes it.
#pragma once

#include <array>
#include <memory>

#include "catalogue/vehicles.h"
#include "ui/main_window.h"
#include "ui/startup.h"

namespace mv::studio {

// Where the preview goes the first time it is shown: beside the studio's window (`studio`, its
// frame included) in the work area, to the right where there is room, else to the left; where
// neither side has room, at the work area's left edge, which leaves the findings on the right of
// the studio's window in view as far as anything can.
ui::Rect preview_place(const ui::Rect& studio, ui::Size preview, const ui::Rect& work);

class StudioPreview {
public:
    explicit StudioPreview(ui::Backend& backend) : backend_(backend) {}

    // The pictures of the catalogue rows, as the pickers hand them over (the replaced model's).
    void hand_over_picture(int row, ui::Picture picture);
    // Shows the face in a main window made anew, where the last one stood (the first beside the
    // studio's window, `beside`), in `language`.
    void show(const ui::ModFace& face, int language, const ui::Rect& beside);
    void close();
    bool shown() const { return window_ && window_->visible(); }
    ui::MainWindow* window() const { return window_.get(); }

private:
    ui::Backend& backend_;
    ui::InstallerState state_;
    ui::ShadowPieces shadows_;
    std::array<ui::Picture, kVehicleCount> pictures_{};
    std::unique_ptr<ui::MainWindow> window_;
};

}  // namespace mv::studio
