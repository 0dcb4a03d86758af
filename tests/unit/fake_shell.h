// A shell for tests: special folders are paths a test chooses (created on first request, as the
// real shell does), and opened addresses are only recorded.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/shell.h"

namespace mv {

class FakeShell final : public Shell {
public:
    explicit FakeShell(FileSystem& fs) : fs_(fs) {}

    // A folder without a path set here cannot be had, as when the shell call fails.
    void set_folder(SpecialFolder which, std::string path) { folders_[which] = std::move(path); }

    Result<std::string> special_folder(SpecialFolder which) override {
        auto it = folders_.find(which);
        if (it == folders_.end()) return make_error("the special folder is not available");
        if (!fs_.folder_exists(it->second)) MV_TRY(fs_.create_folders(it->second));
        return it->second;
    }

    // Records the program and its command line; refuses, as a declined permission prompt does,
    // when `elevation_refused` is set.
    Status start_elevated(const std::string& program, const std::string& arguments) override {
        elevated.push_back({program, arguments});
        if (elevation_refused) return make_error("the administrator's permission was not given");
        return {};
    }
    std::vector<std::pair<std::string, std::string>> elevated;
    bool elevation_refused = false;

    Status open_address(const std::string& address) override {
        opened.push_back(address);
        return {};
    }

    bool can_make_shortcuts() const override { return true; }
    // Writes a small text file in place of a shell link, so tests can see and compare it.
    Status create_shortcut(const std::string& link_path, const std::string& target,
                           const std::string& working_folder) override {
        std::string body = "shortcut\n" + target + "\n" + working_folder;
        return write_whole_file(fs_, link_path, body.data(), body.size());
    }

    std::vector<std::string> opened;

private:
    FileSystem& fs_;
    std::map<SpecialFolder, std::string> folders_;
};

}  // namespace mv
