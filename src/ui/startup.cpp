#include "ui/startup.h"

#include <algorithm>
#include <vector>

#include "install/engine.h"
#include "package/package.h"
#include "ui/messages.h"

namespace mv::ui {

std::string thumbnail_path(unsigned index, const std::string& extension) {
    return "%TEMP%\\" + std::to_string(index) + "." + extension;
}

namespace {

// The extension becomes part of a file name: letters and digits only, so that no package can
// make the picture land outside the temporary folder or in a stream of another file.
bool plain_extension(const std::string& ext) {
    if (ext.empty()) return false;
    return std::all_of(ext.begin(), ext.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Copies a data block of the executable into a new file; a failure leaves the picture missing.
void write_picture(FileSystem& fs, File& exe, const DataRef& data, const std::string& path) {
    (void)fs.set_normal_attributes(path);
    auto out = fs.open(path, OpenMode::create_truncate);
    if (!out) return;
    std::vector<std::uint8_t> buf(64 * 1024);
    std::uint64_t done = 0;
    while (done < data.size) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), data.size - done));
        if (!exe.read_exact(data.offset + done, buf.data(), n, "thumbnail")) return;
        if (!(*out)->write_at(done, buf.data(), n)) return;
        done += n;
    }
    (void)(*out)->close();
}

}  // namespace

void present_mod(MainWindow& w, InstallerState& state, const ModFace& face) {
    state.install_mode = face.install_mode;
    state.thumbnail_count = static_cast<std::uint16_t>(face.thumbnail_paths.size());

    // The name and the credits go in whole; the layout shortens what does not fit, keeping the
    // whole text in the hint, so a hint left from before must not stand for the new text.
    const MainControls& c = w.layout();
    const SkinnedButton& change = w.button(ButtonId::change);
    const HeaderTexts& h = face.texts;
    auto put = [&](Control* label, const std::string& value) {
        label->set_hint("", false);
        label->set_caption(value);
    };
    put(c.Label_mode_name, h.mod_name);
    if (face.install_mode == kInstallerMode || face.install_mode == kUninstallerMode)
        w.show_own_model(h.model_name);
    if (c.Label_model_name->caption().empty()) {
        for (Control* hidden : {c.Image_zm_podlogka, c.Image_zam_model, c.Label16, c.Label_model_name, change.label,
                                change.normal, change.highlight})
            hidden->hide();
        Control& description = *c.Label_mode_description;
        description.set_bounds({description.bounds().left, 48, description.bounds().width, 217});
        c.Image_nazv_podlogka->show();
    }
    c.Label_mode_description->set_caption(h.description);
    put(c.Label_author, h.author);
    put(c.Label_email, h.email);
    put(c.Label_site, h.site);
    put(c.Label_converter, h.converter);
    put(c.Label_uploader, h.uploader);

    w.set_label_auto_size();
    w.insert_shadow_controls();

    if (face.install_mode == kUninstallerMode)
        for (Control* hidden : {change.label, change.normal, change.highlight}) hidden->hide();

    if (state.thumbnail_count > 0) {
        state.thumbnail_paths = face.thumbnail_paths;
        // Frames beyond the last picture do nothing and show the normal cursor.
        for (unsigned slot = state.thumbnail_count + 1; slot <= 4; ++slot) {
            Control& frame = *c.thumbnails()[slot - 1];
            frame.on_click = nullptr;
            frame.set_cursor(Cursor::arrow);
        }
        w.show_gallery();
    } else {
        for (Control* hidden : {c.Image_thumb1, c.Image_thumb2, c.Image_thumb3, c.Image_thumb4, c.Image9,
                                c.Image_arrow_up, c.Image_arrow_up2, c.Image_arrow_down, c.Image_arrow_down2})
            hidden->hide();
        w.set_client_size(kMainClientNoGallery);
        w.center_on_desktop();
    }
}

Status load_package(MainWindow& w, InstallerState& state, const StartupEnvironment& env,
                    const SettingsAccess& settings) {
    const InstallerContext& context = env.context;
    FileSystem& fs = *context.fs;
    auto text = [&](const std::string& s) { return env.ansi_to_utf8 ? env.ansi_to_utf8(s) : s; };

    const std::optional<unsigned> stored = settings.stored_language ? settings.stored_language() : std::nullopt;
    (void)fs.set_normal_attributes(context.executable);
    auto exe = fs.open(context.executable, OpenMode::read);
    if (!exe) return make_error(startup_message(ExtraText::cannot_read_self, stored));
    auto size = (*exe)->size();
    if (!size) return make_error(startup_message(ExtraText::cannot_read_self, stored));
    if (context.package_offset == 0 || context.package_offset >= *size)
        return make_error(startup_message(ExtraText::no_package, stored));
    // The whole package is checked before anything is shown or written, so that a damaged
    // download is reported now and not half-way through an installation.
    auto contents = read_package(**exe, context.package_offset, context.game_index);
    if (!contents)
        return make_error(startup_message(ExtraText::damaged_package, stored) + "\n\n" +
                          contents.message());
    w.set_package(*contents);
    const PackageHeader& h = contents->header;

    ModFace face;
    face.install_mode = h.install_mode;
    face.texts = h.decoded_with(text);
    for (unsigned i = 0; i < h.thumbnail_count; ++i) {
        const ThumbnailRecord& t = contents->thumbnails[i];
        std::string ext = t.extension.text();
        face.thumbnail_paths.push_back(thumbnail_path(i, ext));
        if (!plain_extension(ext) || !w.expand_environment) continue;
        write_picture(fs, **exe, t.data, w.expand_environment(face.thumbnail_paths.back()));
    }
    present_mod(w, state, face);
    exe->reset();

    const MainControls& c = w.layout();
    StartupSettings read = settings.startup_read ? settings.startup_read(h.install_mode) : StartupSettings{};
    state.install_type = read.install_type;
    if (h.install_mode == kUninstallerMode || read.hide_install_type_controls) {
        // An uninstaller always removes what it installed, whatever type is remembered.
        state.install_type = kAutomaticInstall;
        const SkinnedButton& type = w.button(ButtonId::install_type);
        for (Control* hidden : {c.Label_install_type_text, type.label, type.normal, type.highlight}) hidden->hide();
    }
    if (read.edit1_text) c.Edit1->set_caption(*read.edit1_text);
    // An uninstaller in a game's Marvenko folder removes from that game, whatever was stored last.
    if (h.install_mode == kUninstallerMode) {
        auto own = uninstaller_game_folder(context.uninstaller_home.empty() ? context.executable : context.uninstaller_home);
        if (own) c.Edit1->set_caption(*own);
    }
    return {};
}

}  // namespace mv::ui
