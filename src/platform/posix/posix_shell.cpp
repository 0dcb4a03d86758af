// The user's folders on Linux, after the XDG user directories, and addresses opened by xdg-open.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

#include "platform/files.h"
#include "platform/shell.h"

extern char** environ;

namespace mv {
namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

class PosixShell final : public Shell {
public:
    Result<std::string> special_folder(SpecialFolder which) override {
        const std::string home = env("HOME");
        std::string path;
        switch (which) {
            case SpecialFolder::documents: path = xdg("XDG_DOCUMENTS_DIR", home, "Documents"); break;
            case SpecialFolder::desktop: path = xdg("XDG_DESKTOP_DIR", home, "Desktop"); break;
            case SpecialFolder::programs: {
                std::string data = env("XDG_DATA_HOME");
                if (data.empty() || data[0] != '/') data = home.empty() ? "" : home + "/.local/share";
                path = data.empty() ? "" : data + "/applications";
                break;
            }
            case SpecialFolder::favorites: return make_error("this system keeps no Favorites folder");
            // No folder here is seen by another program through a store of copies.
            case SpecialFolder::local_app_data:
            case SpecialFolder::program_files:
            case SpecialFolder::program_files_x86:
            case SpecialFolder::windows: return make_error("this system has no such folder");
            case SpecialFolder::temp: {
                std::string t = env("TMPDIR");
                path = t.empty() || t[0] != '/' ? "/tmp" : t;
                while (path.size() > 1 && path.back() == '/') path.pop_back();
                break;
            }
        }
        if (path.empty()) return make_error("the user's home folder is not known (HOME is not set)");
        FileSystem& fs = native_file_system();
        if (!fs.folder_exists(path)) MV_TRY(fs.create_folders(path));
        return path;
    }

    Status open_address(const std::string& address) override {
        pid_t pid = 0;
        const char* argv[] = {"xdg-open", address.c_str(), nullptr};
        if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
            return make_error("cannot open \"" + address + "\": xdg-open is not available");
        int status = 0;
        if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return make_error("cannot open \"" + address + "\"");
        return {};
    }

private:
    static std::string xdg(const char* variable, const std::string& home, const char* fallback) {
        std::string v = env(variable);
        if (!v.empty() && v[0] == '/') return v;
        return home.empty() ? "" : home + "/" + fallback;
    }
};

}  // namespace

Shell& native_shell() {
    static PosixShell shell;
    return shell;
}

}  // namespace mv
