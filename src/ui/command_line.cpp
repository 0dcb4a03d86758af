#include "ui/command_line.h"

namespace mv::ui {
namespace {

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// "/NAME=value" or "/NAME": whether `arg` is that switch, and its value.
bool take(const std::string& arg, const char* name, std::string* value) {
    const std::string key = std::string("/") + name;
    const std::string head = upper(arg.substr(0, key.size()));
    if (head != key) return false;
    if (!value) return arg.size() == key.size();
    if (arg.size() <= key.size() || arg[key.size()] != '=') return false;
    *value = arg.substr(key.size() + 1);
    return true;
}

// Every switch ends an unquoted folder before it, /UNINSTALLER= too: the program writes that one
// after /D= when it hands over to a copy of itself.
bool is_switch(const std::string& arg) {
    std::string v;
    return take(arg, "S", nullptr) || take(arg, "CONTINUE", nullptr) || take(arg, "D", &v) ||
           take(arg, "REPLACE", &v) || take(arg, "LANG", &v) || take(arg, "MODLOADER", &v) ||
           take(arg, "VIRTUALSTORE", &v) || take(arg, "UNINSTALLER", &v);
}

// Windows' rules for one argument: quotes round it when it is empty or holds a blank, a tab or a
// quote; backslashes before a quote (and before the closing one) doubled.
std::string quote(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(backslashes * 2 + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

}  // namespace

Result<CommandLine> parse_command_line(const std::vector<std::string>& args) {
    CommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string value;
        if (take(arg, "S", nullptr)) {
            line.silent = true;
        } else if (take(arg, "CONTINUE", nullptr)) {
            line.continue_run = true;
        } else if (take(arg, "D", &value)) {
            // A folder with blanks may come unquoted, split into pieces: it takes what follows, up
            // to the next switch.
            while (i + 1 < args.size() && !is_switch(args[i + 1])) value += " " + args[++i];
            if (value.empty()) return make_error("/D= names no folder");
            line.game_folder = value;
        } else if (take(arg, "UNINSTALLER", &value)) {
            // The program's own: an uninstaller runs its removal from a copy, naming itself here.
            while (i + 1 < args.size() && !is_switch(args[i + 1])) value += " " + args[++i];
            if (value.empty()) return make_error("/UNINSTALLER= names no program");
            line.uninstaller_home = value;
        } else if (take(arg, "REPLACE", &value)) {
            if (value.empty()) return make_error("/REPLACE= names no model");
            line.replace = value;
        } else if (take(arg, "LANG", &value)) {
            const char* codes[] = {"RU", "EN", "FR", "DE"};
            int found = -1;
            for (int k = 0; k < 4; ++k)
                if (upper(value) == codes[k]) found = k;
            if (found < 0) return make_error("/LANG= takes ru, en, fr or de, not \"" + value + "\"");
            line.language = found;
        } else if (take(arg, "MODLOADER", &value)) {
            if (upper(value) != "YES" && upper(value) != "NO")
                return make_error("/MODLOADER= takes yes or no, not \"" + value + "\"");
            line.mod_loader = upper(value) == "YES";
        } else if (take(arg, "VIRTUALSTORE", &value)) {
            if (upper(value) != "USE") return make_error("/VIRTUALSTORE= takes use, not \"" + value + "\"");
            line.use_virtual_store = true;
        } else {
            return make_error("unknown argument \"" + arg +
                              "\"; the installer takes /S, /CONTINUE, /D=<folder>, /REPLACE=<model>, "
                              "/LANG=ru|en|fr|de, /MODLOADER=yes|no and /VIRTUALSTORE=use");
        }
    }
    if (line.silent && line.continue_run) return make_error("/S and /CONTINUE cannot go together");
    return line;
}

std::string compose_command_line(const CommandLine& line) {
    std::vector<std::string> parts;
    if (line.silent) parts.push_back("/S");
    if (line.continue_run) parts.push_back("/CONTINUE");
    static const char* const codes[] = {"ru", "en", "fr", "de"};
    if (line.language) parts.push_back(std::string("/LANG=") + codes[*line.language]);
    if (line.replace) parts.push_back(quote("/REPLACE=" + *line.replace));
    if (line.mod_loader) parts.push_back(*line.mod_loader ? "/MODLOADER=yes" : "/MODLOADER=no");
    if (line.use_virtual_store) parts.push_back("/VIRTUALSTORE=use");
    if (line.game_folder) parts.push_back(quote("/D=" + *line.game_folder));
    if (line.uninstaller_home) parts.push_back(quote("/UNINSTALLER=" + *line.uninstaller_home));
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : " ") + p;
    return out;
}

}  // namespace mv::ui
