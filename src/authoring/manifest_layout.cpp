#include "authoring/manifest_layout.h"

namespace mv::authoring {
namespace {

// Texts are UTF-8 by the time they get here; should a byte of no sequence slip through, it is
// written as U+FFFD rather than stopping the writer.
template <typename J>
std::string dump(const J& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string manifest_layout(const nlohmann::ordered_json& fields) {
    std::string out = "{\n";
    std::size_t i = 0;
    for (auto it = fields.begin(); it != fields.end(); ++it, ++i) {
        const auto& v = it.value();
        out += "  " + dump(nlohmann::json(it.key())) + ": ";
        if (v.is_array() && !v.empty()) {
            out += "[\n";
            for (std::size_t k = 0; k < v.size(); ++k) out += "    " + dump(v[k]) + (k + 1 < v.size() ? ",\n" : "\n");
            out += "  ]";
        } else {
            out += dump(v);
        }
        out += i + 1 < fields.size() ? ",\n" : "\n";
    }
    return out + "}\n";
}

}  // namespace mv::authoring
