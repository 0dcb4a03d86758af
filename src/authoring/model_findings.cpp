/*
 * Checks a mod's model files in two passes. The first reads and judges each file on its own,
 * collecting texture names from the models and dictionaries that read well; the second compares
 * each model with the dictionary sharing its stem, which needs the first to have finished, so the
 * order of the input doesn't matter.
 */
#include "authoring/model_findings.h"

#include <cctype>
#include <map>
#include <set>

#include "archive/img.h"
#include "base/codepage.h"
#include "models/model_file.h"

namespace mv::authoring {
namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Only the last dot cuts, and case is dropped so that pairs match: "Admiral.v2.DFF" gives
// "admiral.v2".
std::string stem(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    return lower(dot == std::string::npos ? name : name.substr(0, dot));
}

}  // namespace

std::vector<Finding> check_model_files(FileSystem& fs, const std::vector<ModelFileRef>& files) {
    using namespace models;
    std::vector<Finding> out;
    struct Model {
        // Points into the caller's list, which outlives this local record.
        const ModelFileRef* ref;
        std::vector<std::string> textures;
    };
    std::vector<Model> models;
    std::map<std::string, std::pair<std::string, std::set<std::string>>> dictionaries;  // stem -> name, textures
    for (const ModelFileRef& f : files) {
        const FileKind kind = kind_of_name(f.name);
        if (kind == FileKind::unknown) continue;
        auto file = fs.open(f.path, OpenMode::read);
        // A file that can't be opened or sized is passed over without a finding.
        if (!file) continue;
        auto size = (*file)->size();
        if (!size) continue;
        const Report r = read_model(ByteSource::of(**file, 0, *size));
        for (const Verdict& v : judge(r, kind, true))
            out.push_back({v.error ? Severity::error : Severity::warning, f.where, FindingCode::model_file,
                           {f.name, v.message}, v.problem});
        // The archive keeps a name in Windows-1251, a byte a character.
        if (const std::size_t length = utf8_to_cp1251(f.name).size(); f.loose && length > kImgNameSize)
            out.push_back({Severity::warning, f.where, FindingCode::long_loose_name,
                           {f.name, std::to_string(length), std::to_string(kImgNameSize)}});
        // The verdicts above are already recorded; a failed read must not feed the texture
        // comparison.
        if (!r.ok()) continue;
        if (kind == FileKind::model && r.kind() == FileKind::model) models.push_back({&f, r.texture_names});
        if (kind == FileKind::texture_dictionary && r.kind() == FileKind::texture_dictionary) {
            // Dictionaries with one stem pool their textures, and the last one's name is reported.
            auto& d = dictionaries[stem(f.name)];
            d.first = f.name;
            for (const TextureInfo& t : r.textures) d.second.insert(lower(t.name));
        }
    }
    for (const Model& m : models) {
        auto d = dictionaries.find(stem(m.ref->name));
        // With no dictionary of that stem there is nothing to compare, so no texture is reported.
        if (d == dictionaries.end()) continue;
        for (const std::string& t : m.textures)
            if (!lower(t).starts_with("vehicle") && !d->second.second.count(lower(t)))
                out.push_back({Severity::warning, m.ref->where, FindingCode::missing_texture,
                               {m.ref->name, t, d->second.first}});
    }
    return out;
}

}  // namespace mv::authoring
