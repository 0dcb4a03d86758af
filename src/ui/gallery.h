// The main window's gallery: four slots that show the package's pictures from the first one
// scrolled to, the arrows that scroll it a picture at a time, and a click on a slot that has the
// window enlarge that picture. It keeps which picture is first and which arrow is lit; the
// previews that show an enlarged picture, and their fades, are the window's (GalleryHost).
#pragma once

#include <string>

#include "ui/model.h"
#include "ui/state.h"

namespace mv::ui {

struct MainControls;

// What the gallery asks of the window it lies in.
class GalleryHost {
public:
    virtual ~GalleryHost() = default;
    // The picture file of a slot (its path as stored, environment variables unexpanded); an empty
    // picture when it cannot be read.
    virtual Picture load_thumbnail(const std::string& path) = 0;
    // Frames the picture of a slot (0 to 3) with its shadow.
    virtual void frame_slot(Control& slot, int index) = 0;
    // A preview is fading in or out: slots take no press until it is done.
    virtual bool previews_fading() const = 0;
    // Brings a shown preview forward (a press on the gallery leaves it on top).
    virtual void focus_preview() = 0;
    // Shows the picture enlarged.
    virtual void enlarge(const Picture& picture) = 0;
};

class Gallery {
public:
    Gallery(GalleryHost& host, const MainControls& controls, const InstallerState& state)
        : host_(host), c_(controls), state_(state) {}

    // Binds the slots' and the arrows' handlers (once the controls are made).
    void bind();
    // Loads the pictures into the slots and shows the arrows that can scroll.
    void show();
    // Puts back an arrow lit by the pointer (the pointer left it for elsewhere in the window).
    void end_hovers();

    // The picture in the first slot (0-based).
    int first() const { return first_; }
    bool up_lit() const { return up_lit_; }
    bool down_lit() const { return down_lit_; }

private:
    void load_slots();
    void show_arrows();
    void scroll(int by);
    void light(bool up);
    void clicked(Control& slot);

    GalleryHost& host_;
    const MainControls& c_;
    const InstallerState& state_;
    int first_ = 0;
    // An arrow lit by the pointer shows its highlight only (the normal picture above it is hidden).
    bool up_lit_ = false, down_lit_ = false;
};

}  // namespace mv::ui
