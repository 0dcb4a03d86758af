// Lists the vehicle catalogue: every stock model a mod can replace, in catalogue order.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "base/codepage.h"
#include "catalogue/vehicles.h"
#include "marvenko/commands.h"

namespace mv::tool {
namespace {

// A field need not end in a NUL when its text fills all N bytes, so the view is bounded by N
// first. If no NUL is found, find gives npos and substr keeps the whole field.
template <std::size_t N>
std::string text(const char (&field)[N]) {
    std::string_view s(field, N);
    return cp1251_to_utf8(s.substr(0, s.find('\0')));
}

// Tabs and other control bytes shown as escapes, so the prefix's exact bytes can be read.
std::string visible(const std::string& s) {
    // The backslash is doubled so that the output stays unambiguous: a tab shows as \t, while a
    // real backslash followed by t shows as \\t.
    std::string out;
    // The bytes have to be unsigned: as negative values, the UTF-8 bytes from 0x80 up would pass
    // the test for being below 0x20 and be escaped as control bytes.
    for (unsigned char c : s) {
        if (c == '\t') out += "\\t";
        else if (c == '\\') out += "\\\\";
        else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else out += static_cast<char>(c);
    }
    return out;
}

}  // namespace

int cmd_catalogue(const Args& args) {
    Args rest = args;
    const bool json = take_flag(rest, "--json");
    if (!rest.empty()) return fail("catalogue takes no argument but --json (got \"" + rest.front() + "\")");

    if (json) {
        // The ordered kind keeps the keys in the order they are written here; the plain json type
        // would sort them by name.
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        for (const VehicleRecord& r : kVehicleCatalogue)
            rows.push_back({{"display_name", text(r.display_name)},
                            {"category", static_cast<int>(r.category)},
                            {"model_id", r.model_id},
                            {"ide_prefix", text(r.ide_prefix)},
                            {"handling_name", text(r.handling_name)},
                            {"model_name", text(r.model_name)}});
        std::printf("%s\n", rows.dump(2).c_str());
        return 0;
    }
    std::printf("%-4s %-20s %-4s %-6s %-12s %-10s %s\n", "row", "display_name", "cat", "model", "handling", "name",
                "ide_prefix");
    // Rows count from 0, so the number is the position in kVehicleCatalogue. The JSON form has no
    // such field, as the place in the array tells the same.
    int row = 0;
    for (const VehicleRecord& r : kVehicleCatalogue)
        std::printf("%-4d %-20s %-4d %-6d %-12s %-10s %s\n", row++, text(r.display_name).c_str(),
                    static_cast<int>(r.category), r.model_id, text(r.handling_name).c_str(),
                    text(r.model_name).c_str(), visible(text(r.ide_prefix)).c_str());
    return 0;
}

}  // namespace mv::tool
