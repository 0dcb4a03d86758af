#include "extras/site_shortcut.h"

#include "base/site.h"
#include "language/language.h"

namespace mv {

std::string internet_shortcut_content() {
    return "[InternetShortcut]\r\nURL=" + std::string(site_address());
}

std::string site_shortcut_path(const std::string& folder, int language) {
    return folder + "\\" + lang_text(language, Text::shortcut_name) + ".url";
}

Result<std::string> write_site_shortcut(FileSystem& fs, const std::string& folder, int language) {
    const std::string path = site_shortcut_path(folder, language);
    if (fs.file_exists(path)) (void)fs.set_normal_attributes(path);
    auto file = fs.open(path, OpenMode::create_truncate);
    if (!file) return file.error();
    const std::string content = internet_shortcut_content();
    Status s = (*file)->write_at(0, content.data(), content.size());
    Status closed = (*file)->close();
    if (s) s = closed;
    file->reset();
    if (!s) {
        (void)fs.remove_file(path);
        return make_error("cannot write the shortcut \"" + path + "\": " + s.message());
    }
    return path;
}

}  // namespace mv
