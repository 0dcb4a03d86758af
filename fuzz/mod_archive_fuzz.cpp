// The reader of mods' downloaded archives on arbitrary bytes (seeded with zips): it must end with
// an extraction or a refusal, never a crash. An extraction holds only files inside the work folder,
// each of the size it reports, with paths the path check takes and the total within its cap; a
// refusal leaves no work folder behind. What was extracted is then imported as `marvenko import`
// imports it: the plan ends, its manifest is JSON, and every file it would write stays inside the
// mod folder.
//
// Input: the first byte picks the limits (small ones, so that the caps are met); the rest is the
// archive.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "authoring/mod_import.h"
#include "faulty_fs.h"
#include "modarchive/mod_archive.h"
#include "package/paths.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t control = data[0];
    mv::ModArchiveLimits limits;
    limits.max_total_bytes = (control & 1) ? 4096 : 1u << 20;
    limits.max_ratio = (control & 2) ? 4 : 50;
    limits.ratio_grace_bytes = (control & 4) ? 0 : 16384;
    limits.max_members = (control & 8) ? 2 : 64;

    mv::test::MemoryFileSystem fs;
    const std::string archive = "in\\mod.zip";
    const std::string work = "out\\work";
    fs.bytes(archive).assign(data + 1, data + size);
    auto got = mv::extract_mod_archive(fs, archive, work, limits);
    if (!got) {
        check(!got.message().empty());
        check(!fs.folder_exists(work));
        return 0;
    }
    std::uint64_t total = 0;
    check(got->members.size() <= limits.max_members);
    for (const auto& m : got->members) {
        check(mv::check_relative_path(m.path, "member").is_ok());
        const std::string whole = mv::join_path(work, m.path);
        check(fs.has(whole));
        check(fs.bytes(whole).size() == m.size);
        total += m.size;
    }
    check(total <= limits.max_total_bytes);

    mv::authoring::ImportRequest request;
    request.folder = work;
    request.name = "mod";
    for (const auto& m : got->members) request.files.push_back(m.path);
    const mv::authoring::ModImport plan = mv::authoring::plan_import(fs, request);
    if (!plan.refused) {
        check(nlohmann::json::accept(plan.manifest));
        for (const auto& f : plan.files) {
            check(f.target.rfind("files/", 0) == 0 || f.target.rfind("pictures/", 0) == 0);
            check(mv::check_relative_path(f.target, "target").is_ok());
        }
    }
    return 0;
}
