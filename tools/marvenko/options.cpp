#include <cstdio>

#include "marvenko/commands.h"

namespace mv::tool {

int fail(const std::string& message) {
    std::fprintf(stderr, "marvenko: %s\n", message.c_str());
    return 1;
}

bool take_option(Args& args, const std::string& name, std::string& value) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == name) {
            value = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
            return true;
        }
    }
    return false;
}

int language_code(const std::string& code) {
    const char* codes[] = {"ru", "en", "fr", "de"};
    for (int i = 0; i < 4; ++i)
        if (code == codes[i]) return i;
    return -1;
}

bool take_flag(Args& args, const std::string& name) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            args.erase(args.begin() + static_cast<long>(i));
            return true;
        }
    }
    return false;
}

}  // namespace mv::tool
