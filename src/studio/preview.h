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

class StudioPreview {
public:
    explicit StudioPreview(ui::Backend& backend) : backend_(backend) {}

    // The pictures of the catalogue rows, as the pickers hand them over (the replaced model's).
    void hand_over_picture(int row, ui::Picture picture);
    // Shows the face in a main window made anew, where the last one stood, in `language`.
    void show(const ui::ModFace& face, int language);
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
