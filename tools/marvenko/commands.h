// The subcommands of the marvenko tool. Each takes its arguments after the command word and
// returns the process exit status; messages go to stdout and errors to stderr.
#pragma once

#include <string>
#include <vector>

namespace mv::authoring {
struct Finding;
}

namespace mv::tool {

using Args = std::vector<std::string>;

struct Command {
    const char* name;
    const char* usage;
    int (*run)(const Args& args);
};

int cmd_build(const Args& args);
int cmd_dump(const Args& args);
int cmd_install(const Args& args);
int cmd_uninstall(const Args& args);
int cmd_fake_game(const Args& args);
int cmd_catalogue(const Args& args);
int cmd_img(const Args& args);
int cmd_manual(const Args& args);
int cmd_hostile(const Args& args);
int cmd_recover(const Args& args);
int cmd_check(const Args& args);
int cmd_new(const Args& args);
int cmd_import(const Args& args);
int cmd_inspect(const Args& args);
int cmd_fake_model(const Args& args);
int cmd_list(const Args& args);

// Puts back what an interrupted installation or removal left in the game folder, telling the user
// on standard output; false when not everything could be put back (the reason printed).
bool recover_before_run(const std::string& game_folder);

// Prints the check's findings, one line each after the manifest's name, in `language`, and a count;
// 1 when one of them is an error, else 0.
int print_findings(const std::string& manifest, const std::vector<authoring::Finding>& findings, int language = 1);

// The language number of "ru", "en", "fr" or "de"; -1 for another text.
int language_code(const std::string& code);

// Prints "marvenko: message" to stderr and returns 1.
int fail(const std::string& message);

// Value of "--name VALUE" in args (removing both), or empty when absent.
bool take_option(Args& args, const std::string& name, std::string& value);
bool take_flag(Args& args, const std::string& name);

}  // namespace mv::tool
