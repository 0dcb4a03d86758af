// What a Windows program knows of its own start: its executable's path and the arguments after its
// name, both as UTF-8 (the installer and the studio start the same way).
#pragma once

#include <string>
#include <vector>

namespace mv::win {

// The running program's own file.
std::string own_executable_path();
// The arguments after the program's name, as Windows splits the command line.
std::vector<std::string> command_arguments();

}  // namespace mv::win
