#include "games/data_files.h"

namespace mv {

std::string_view data_file_name(DataFileKind kind, int game_index) {
    const auto& names = kDataFiles[static_cast<std::size_t>(kind)].names;
    if (game_index <= kNoGame || game_index >= static_cast<int>(names.size())) return names[kNoGame];
    return names[static_cast<std::size_t>(game_index)];
}

std::string data_file_path(DataFileKind kind, int game_index) {
    std::string path(game_traits(game_index).data_folder);
    path += data_file_name(kind, game_index);
    return path;
}

}  // namespace mv
