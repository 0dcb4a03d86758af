#include "ui/startup.h"

#include <algorithm>
#include <vector>

#include "base/diagnostics.h"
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

Status load_package(MainWindow& w, const StartupEnvironment& env, const SettingsAccess& settings) {
    FileSystem& fs = *env.fs;
    InstallerState& state = w.state();
    auto text = [&](const std::string& s) { return env.ansi_to_utf8 ? env.ansi_to_utf8(s) : s; };

    (void)fs.set_normal_attributes(env.executable_path);
    auto exe = fs.open(env.executable_path, OpenMode::read);
    if (!exe) return make_error(kCannotReadSelf);
    auto size = (*exe)->size();
    if (!size) return make_error(kCannotReadSelf);
    if (env.package_offset <= 0 || static_cast<std::uint64_t>(env.package_offset) >= *size)
        return make_error(kNoPackage);
    // The whole package is checked before anything is shown or written, so that a damaged
    // download is reported now and not half-way through an installation.
    auto contents = read_package(**exe, static_cast<std::uint64_t>(env.package_offset), env.game_index);
    if (!contents) return make_error(std::string(kDamagedPackage) + "\n\n" + contents.message());
    const PackageHeader& h = contents->header;

    state.install_mode = h.install_mode;
    state.thumbnail_count = h.thumbnail_count;

    // The name and the credits go in whole; the layout shortens what does not fit, keeping the
    // whole text in the hint, so a hint left from before must not stand for the new text.
    auto put = [&](const char* label, const std::string& value) {
        Control& c = w.at(label);
        c.set_hint("", false);
        c.set_caption(text(value));
    };
    put("Label_mode_name", h.mod_name.text());
    if (h.install_mode == kInstallerMode || h.install_mode == kUninstallerMode) w.at("Label_model_name").set_caption(text(h.model_name.text()));
    if (w.at("Label_model_name").caption().empty()) {
        for (const char* name : {"Image_zm_podlogka", "Image_zam_model", "Label16", "Label_model_name",
                                 "Label_button_change", "Image_button_change", "Image_button_change2"})
            w.at(name).hide();
        Control& description = w.at("Label_mode_description");
        description.set_bounds({description.bounds().left, 48, description.bounds().width, 217});
        w.at("Image_nazv_podlogka").show();
    }
    w.at("Label_mode_description").set_caption(text(h.description_text()));
    put("Label_author", h.author.text());
    put("Label_email", h.email.text());
    put("Label_site", h.site.text());
    put("Label_converter", h.converter.text());
    put("Label_uploader", h.uploader.text());

    w.set_label_auto_size();
    w.insert_shadow_controls();

    if (h.install_mode == kUninstallerMode)
        for (const char* name : {"Label_button_change", "Image_button_change", "Image_button_change2"})
            w.at(name).hide();

    if (h.thumbnail_count > 0) {
        state.thumbnail_paths.clear();
        for (unsigned i = 0; i < h.thumbnail_count; ++i) {
            const ThumbnailRecord& t = contents->thumbnails[i];
            std::string ext = t.extension.text();
            state.thumbnail_paths.push_back(thumbnail_path(i, ext));
            if (!plain_extension(ext) || !w.expand_environment) continue;
            write_picture(fs, **exe, t.data, w.expand_environment(state.thumbnail_paths.back()));
        }
        // Frames beyond the last picture do nothing and show the normal cursor.
        for (unsigned slot = h.thumbnail_count + 1; slot <= 4; ++slot) {
            MV_IGNORE_WRESTRICT_BEGIN
            Control& frame = w.at("Image_thumb" + std::to_string(slot));
            MV_IGNORE_WRESTRICT_END
            frame.on_click = nullptr;
            frame.set_cursor(Cursor::arrow);
        }
        w.scr_refresh(1);
        w.scr_buttons_refresh();
    } else {
        for (const char* name : {"Image_thumb1", "Image_thumb2", "Image_thumb3", "Image_thumb4", "Image9",
                                 "Image_arrow_up", "Image_arrow_up2", "Image_arrow_down", "Image_arrow_down2"})
            w.at(name).hide();
        w.set_client_size(kMainClientNoGallery);
        w.center_on_desktop();
    }
    exe->reset();

    StartupSettings read = settings.startup_read ? settings.startup_read(h.install_mode) : StartupSettings{};
    state.install_type = read.install_type;
    if (h.install_mode == kUninstallerMode || read.hide_install_type_controls) {
        // An uninstaller always removes what it installed, whatever type is remembered.
        state.install_type = kAutomaticInstall;
        for (const char* name : {"Label_install_type_text", "Label_install_type", "Image_install_type",
                                 "Image_install_type2"})
            w.at(name).hide();
    }
    if (read.edit1_text) w.at("Edit1").set_caption(*read.edit1_text);
    return {};
}

}  // namespace mv::ui
