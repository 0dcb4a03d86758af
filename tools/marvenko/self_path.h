// Where the running tool lives, so that `build` finds the stub shipped beside it (the release puts
// installer.exe next to marvenko and marvenko.exe; authoring::stub_beside names it).
#pragma once

#include <string>

namespace mv::tool {

// The running program's own file (UTF-8), or empty when the system does not say.
std::string own_executable_path();

}  // namespace mv::tool
