/*
 * Reads and writes whole files for the tests through native_file_system() and records a failed
 * read or write as a test failure, without stopping the test. The other readers and the text
 * writer go through read_file and the Bytes form of write_file, so that reporting holds for them
 * too. Paths arrive as UTF-8 strings that may mix both slashes; native_path converts them where
 * std::filesystem is used directly.
 */
#include "test_support.h"

#include <algorithm>
#include <cstdlib>
#include <random>

#include "base/bytes.h"
#include "package/stub.h"
#include "platform/files.h"

namespace mv::test {

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        native_ = base / ("marvenko-test-" + std::to_string(rd()));
        // create_directory returns false when the name is already taken, so the loop draws another
        // number and two tests never share a folder; other errors throw.
        if (std::filesystem::create_directory(native_)) break;
    }
    path_ = native_.u8string().empty() ? std::string() : std::string(reinterpret_cast<const char*>(native_.u8string().c_str()));
}

TempDir::~TempDir() {
    std::error_code ec;
    // Files made read-only by a test must not outlive it.
    for (auto& e : std::filesystem::recursive_directory_iterator(native_, ec))
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(native_, ec);
}

std::string TempDir::file(const std::string& relative) const { return join_path(path_, relative); }

std::string reference_dir() {
    const char* env = std::getenv("MARVENKO_REFERENCE_DIR");
    std::string dir = env ? env : "";
    if (dir.empty() || !native_file_system().folder_exists(dir)) return {};
    return dir;
}

Bytes read_file(const std::string& path) {
    auto r = read_whole_file(native_file_system(), path);
    if (!r) ADD_FAILURE() << r.message();
    // After a failed read the caller gets empty bytes, the same value as for an empty file; only
    // the recorded failure tells them apart.
    return r ? *r : Bytes{};
}

std::string read_text(const std::string& path) {
    Bytes b = read_file(path);
    return std::string(b.begin(), b.end());
}

void write_file(const std::string& path, const Bytes& data) {
    auto& fs = native_file_system();
    auto slash = path.find_last_of("\\/");
    if (slash != std::string::npos) (void)fs.create_folders(path.substr(0, slash));
    Status s = write_whole_file(fs, path, data.data(), data.size());
    if (!s) ADD_FAILURE() << s.message();
}

void write_file(const std::string& path, const std::string& data) { write_file(path, Bytes(data.begin(), data.end())); }

std::filesystem::path native_path(std::string path) {
#ifndef _WIN32
    std::replace(path.begin(), path.end(), '\\', '/');
#endif
    return std::filesystem::u8path(path);
}

void write_bare_stub(const std::string& path, int game_index) {
    Bytes stub(300, 0xCC);
    ByteWriter w;
    w.raw(kStubMarker, sizeof kStubMarker);
    w.u32(static_cast<std::uint32_t>(game_index));
    // The offset written is 300 + 24 + 76 = 400, the length the resize below gives the file.
    // Change both together.
    w.u32(300 + 24 + 76);
    stub.insert(stub.end(), w.bytes().begin(), w.bytes().end());
    stub.resize(400, 0xCC);
    write_file(path, stub);
}

std::map<std::string, std::string> folder_contents(const std::string& folder) {
    std::map<std::string, std::string> out;
    const std::filesystem::path root = native_path(folder);
    for (auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (e.is_directory()) continue;
        Bytes b = read_file(e.path().string());
        // Keys are relative and the map is sorted, so two folders compare equal whatever order
        // they were listed in.
        out[e.path().lexically_relative(root).generic_string()] = std::string(b.begin(), b.end());
    }
    return out;
}

}  // namespace mv::test
