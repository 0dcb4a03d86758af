#include "ui/file_dialog.h"

namespace mv::ui {

std::vector<std::string> chosen_files(const std::vector<std::string>& parts) {
    if (parts.empty() || parts.front().empty()) return {};
    if (parts.size() == 1) return parts;
    const std::string& folder = parts.front();
    // A drive's root comes with its backslash already ("C:\").
    const bool ends_in_separator = folder.back() == '\\' || folder.back() == '/';
    std::vector<std::string> paths;
    for (std::size_t i = 1; i < parts.size(); ++i)
        if (!parts[i].empty()) paths.push_back(folder + (ends_in_separator ? "" : "\\") + parts[i]);
    return paths;
}

std::string default_extension(const std::vector<Backend::FileFilter>& filters) {
    if (filters.empty()) return {};
    const std::string& patterns = filters.front().patterns;
    const std::string first = patterns.substr(0, patterns.find(';'));
    if (first.size() < 3 || first.compare(0, 2, "*.") != 0) return {};
    const std::string extension = first.substr(2);
    if (extension.find_first_of("*?.") != std::string::npos) return {};
    return extension;
}

}  // namespace mv::ui
