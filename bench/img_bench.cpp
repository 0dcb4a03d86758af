// Puts K entries into an archive shaped like the game's models archive (16,000 entries, about 1 GB,
// sparse where the file system allows) through one batch session, and compares the time with a
// plain copy of the same payload bytes made in the same run. Then installs and uninstalls a car mod
// (a model and its textures replacing two entries, the saved entries put back) 20 times and prints
// how much the archive grew. Prints its figures; checks nothing.
//
//   img_bench [--dir FOLDER] [--keep] [--no-sync]
//
// --no-sync turns every sync into nothing, to show how much of the time is spent waiting for the
// disk to confirm the ordered writes (the archive is then no longer safe against power cuts).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "archive/img.h"
#include "bench_support.h"
#include "platform/files.h"

namespace {

using namespace mv;
using bench::Clock;

constexpr std::uint32_t kEntries = 16000;
constexpr std::size_t kChunk = std::size_t{1} << 20;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

using bench::peak_rss_kib;
using bench::seconds_since;

void check(const Status& s, const char* what) { bench::check(s, "img_bench", what); }

// Passes everything through but the syncs.
class NoSyncFile final : public File {
public:
    explicit NoSyncFile(std::unique_ptr<File> f) : f_(std::move(f)) {}
    Result<std::size_t> read_at(std::uint64_t pos, void* buf, std::size_t n) override {
        return f_->read_at(pos, buf, n);
    }
    Status write_at(std::uint64_t pos, const void* buf, std::size_t n) override {
        return f_->write_at(pos, buf, n);
    }
    Result<std::uint64_t> size() override { return f_->size(); }
    Status sync() override { return {}; }
    Status close() override { return f_->close(); }
    Status resize(std::uint64_t size) override { return f_->resize(size); }

private:
    std::unique_ptr<File> f_;
};

class NoSyncFileSystem final : public FileSystem {
public:
    explicit NoSyncFileSystem(FileSystem& fs) : fs_(fs) {}
    Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) override {
        auto f = fs_.open(path, mode);
        if (!f) return f.error();
        return std::unique_ptr<File>(new NoSyncFile(std::move(*f)));
    }
    bool file_exists(const std::string& path) override { return fs_.file_exists(path); }
    bool folder_exists(const std::string& path) override { return fs_.folder_exists(path); }
    Result<std::uint64_t> size_of(const std::string& path) override { return fs_.size_of(path); }
    Status create_folders(const std::string& path) override { return fs_.create_folders(path); }
    Status remove_file(const std::string& path) override { return fs_.remove_file(path); }
    Status replace_file(const std::string& from, const std::string& to) override {
        return fs_.replace_file(from, to);
    }
    Status set_normal_attributes(const std::string& path) override { return fs_.set_normal_attributes(path); }
    Result<std::vector<std::string>> list_folder(const std::string& path) override {
        return fs_.list_folder(path);
    }

private:
    FileSystem& fs_;
};

// The game's layout: the directory, then blocks of 1 to 64 sectors from the first free sector on,
// in directory order. Only the directory is written; the blocks are a hole of the right length.
void make_archive(FileSystem& fs, const std::string& path) {
    std::mt19937 rng(7);
    Bytes dir(8 + 32 * std::size_t{kEntries}, 0);
    std::memcpy(dir.data(), "VER2", 4);
    store_u32(&dir[4], kEntries);
    std::uint64_t sector = (dir.size() + kImgSectorSize - 1) / kImgSectorSize;
    for (std::uint32_t i = 0; i < kEntries; ++i) {
        ImgDirectoryEntry e;
        e.offset = static_cast<std::uint32_t>(sector);
        e.size = 1 + rng() % 64;
        std::snprintf(e.name.data(), e.name.size(), "model%05u.dff", i);
        e.encode(&dir[8 + 32 * std::size_t{i}]);
        sector += e.size;
    }
    auto f = fs.open(path, OpenMode::create_truncate);
    check(f.status(), "create the archive");
    check((*f)->write_at(0, dir.data(), dir.size()), "write the directory");
    check((*f)->resize(sector * kImgSectorSize), "size the archive");
    check((*f)->close(), "close the archive");
}

struct Payload {
    std::uint64_t offset, size;
};

// K payloads of 16 KB to 2 MB, one after another in one file, as a package holds them.
std::vector<Payload> make_payloads(FileSystem& fs, const std::string& path, std::size_t count) {
    std::mt19937_64 rng(11);
    std::vector<Payload> v;
    auto f = fs.open(path, OpenMode::create_truncate);
    check(f.status(), "create the payload file");
    Bytes buf(kChunk);
    std::uint64_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t size = 16 * 1024 + rng() % (2 * 1024 * 1024 - 16 * 1024 + 1);
        v.push_back({at, size});
        for (std::uint64_t done = 0; done < size;) {
            std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - done));
            for (std::size_t k = 0; k < n; k += 8) {
                std::uint64_t r = rng();
                std::memcpy(&buf[k], &r, std::min<std::size_t>(8, n - k));
            }
            check((*f)->write_at(at + done, buf.data(), n), "write the payload file");
            done += n;
        }
        at += size;
    }
    check((*f)->close(), "close the payload file");
    return v;
}

// The same bytes read from the payload file and written one after another into a new file.
double plain_copy(FileSystem& fs, const std::string& from, const std::string& to,
                  const std::vector<Payload>& p, std::size_t count, bool sync_at_end) {
    auto t = Clock::now();
    auto in = fs.open(from, OpenMode::read);
    auto out = fs.open(to, OpenMode::create_truncate);
    check(in.status(), "open the payload file");
    check(out.status(), "create the copy");
    Bytes buf(kChunk);
    std::uint64_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        for (std::uint64_t done = 0; done < p[i].size;) {
            std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, p[i].size - done));
            check((*in)->read_exact(p[i].offset + done, buf.data(), n, "payload"), "read the payload");
            check((*out)->write_at(at, buf.data(), n), "write the copy");
            at += n;
            done += n;
        }
    }
    if (sync_at_end) check((*out)->sync(), "sync the copy");
    check((*out)->close(), "close the copy");
    return seconds_since(t);
}

// One installation and its removal, a session each: the two entries are saved as the installer
// saves them, replaced by the mod's, and put back.
void car_mod_cycle(FileSystem& fs, const std::string& archive, const Bytes& dff, const Bytes& txd) {
    const char* names[] = {"model05000.dff", "model05001.dff"};
    const Bytes* mod[] = {&dff, &txd};
    Bytes saved[2];
    auto session = ImgSession::open(fs, archive, ImgSession::Access::write);
    check(session.status(), "open the archive");
    for (int i = 0; i < 2; ++i) {
        auto got = (*session)->get(names[i]);
        check(got.status(), "save an entry");
        saved[i] = std::move(**got);
        check((*session)->put(names[i], ByteSource::of(*mod[i])), "install");
    }
    check((*session)->close(), "close the archive");
    session = ImgSession::open(fs, archive, ImgSession::Access::write);
    check(session.status(), "open the archive");
    for (int i = 0; i < 2; ++i) check((*session)->put(names[i], ByteSource::of(saved[i])), "uninstall");
    check((*session)->close(), "close the archive");
}

// Three in four entries are new; the fourth replaces a stock entry.
std::string name_for(std::size_t i, std::mt19937& rng) {
    char name[32];
    if (i % 4 == 3)
        std::snprintf(name, sizeof name, "MODEL%05u.DFF", static_cast<unsigned>(rng() % kEntries));
    else
        std::snprintf(name, sizeof name, "mod%04zu.dff", i);
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir;
    bool keep = false, no_sync = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc)
            dir = argv[++i];
        else if (std::strcmp(argv[i], "--keep") == 0)
            keep = true;
        else if (std::strcmp(argv[i], "--no-sync") == 0)
            no_sync = true;
        else {
            std::fprintf(stderr, "usage: img_bench [--dir FOLDER] [--keep] [--no-sync]\n");
            return 2;
        }
    }
    if (dir.empty())
        dir = (std::filesystem::temp_directory_path() / ("img-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    NoSyncFileSystem without_syncs(native_file_system());
    FileSystem& fs = no_sync ? static_cast<FileSystem&>(without_syncs) : native_file_system();
    if (no_sync) std::printf("syncs switched off: the figures show the cost without waiting for the disk\n");
    const std::string archive = dir + "/gta3.img", payload = dir + "/payload.bin", copy = dir + "/copy.bin";
    const std::size_t ks[] = {1, 100, 1000};

    auto t = Clock::now();
    auto payloads = make_payloads(fs, payload, 1000);
    std::printf("payload file: %zu entries of 16 KB to 2 MB, %.1f MB, made in %.1f s\n", payloads.size(),
                (payloads.back().offset + payloads.back().size) / 1e6, seconds_since(t));
    std::printf("%5s %9s | %9s %6s %7s | %9s %6s %7s | %9s | %9s %9s | %9s %9s %8s\n", "K", "payload", "put",
                "syncs", "ratio", "put_all", "syncs", "ratio", "one-shot", "copy", "copy+sync", "written",
                "dir read", "peak RSS");
    for (std::size_t k : ks) {
        std::uint64_t bytes = 0;
        for (std::size_t i = 0; i < k; ++i) bytes += payloads[i].size;
        auto in = fs.open(payload, OpenMode::read);
        check(in.status(), "open the payload file");
        std::mt19937 rng;
        auto items = [&] {
            rng.seed(3);
            std::vector<ImgPut> v;
            for (std::size_t i = 0; i < k; ++i)
                v.push_back({name_for(i, rng), ByteSource::of(**in, payloads[i].offset, payloads[i].size)});
            return v;
        };

        // Each figure is the median of three runs. Before each timed run, whatever earlier runs left
        // for the disk is written out, so that no run pays for another.
        std::vector<double> put_t, batch_t, oneshot_t, copy_t, copy_sync_t;
        ImgStats put_stats, batch_stats;
        for (int rep = 0; rep < 3; ++rep) {
            ::sync();
            copy_t.push_back(plain_copy(fs, payload, copy, payloads, k, false));
            ::sync();
            copy_sync_t.push_back(plain_copy(fs, payload, copy, payloads, k, true));

            // One put after another through a session: the way an installation goes, saving what
            // it replaces entry by entry.
            make_archive(fs, archive);
            ::sync();
            auto t0 = Clock::now();
            auto session = ImgSession::open(fs, archive, ImgSession::Access::write);
            check(session.status(), "open the archive");
            for (const auto& item : items()) check((*session)->put(item.name, item.data), "put");
            put_stats = (*session)->stats();
            check((*session)->close(), "close the archive");
            put_t.push_back(seconds_since(t0));

            // All of them as one batch.
            make_archive(fs, archive);
            ::sync();
            t0 = Clock::now();
            session = ImgSession::open(fs, archive, ImgSession::Access::write);
            check(session.status(), "open the archive");
            check((*session)->put_all(items()), "put_all");
            batch_stats = (*session)->stats();
            check((*session)->close(), "close the archive");
            batch_t.push_back(seconds_since(t0));

            // The one-shot operations, each reading the directory again (once: it is slow).
            if (rep == 0) {
                make_archive(fs, archive);
                ::sync();
                t0 = Clock::now();
                for (const auto& item : items())
                    check(img_put_file(fs, archive, item.name, item.data), "one-shot put");
                oneshot_t.push_back(seconds_since(t0));
            }
        }
        double put_s = median(put_t), batch_s = median(batch_t), oneshot_s = median(oneshot_t),
               copy_s = median(copy_t), copy_sync_s = median(copy_sync_t);
        std::printf(
            "%5zu %7.1fMB | %8.3fs %6llu %7.2f | %8.3fs %6llu %7.2f | %8.3fs | %8.3fs %8.3fs | %7.1fMB "
            "%7.2fMB %6.1fMB\n",
            k, bytes / 1e6, put_s, static_cast<unsigned long long>(put_stats.syncs), put_s / copy_s, batch_s,
            static_cast<unsigned long long>(batch_stats.syncs), batch_s / copy_s, oneshot_s, copy_s,
            copy_sync_s, batch_stats.bytes_written / 1e6, batch_stats.directory_bytes_read / 1e6,
            peak_rss_kib() / 1024.0);
        std::fflush(stdout);
    }
    std::printf(
        "Times are medians of three runs. ratio = time / plain copy time (the copy without sync).\n"
        "written and dir read: the batch session.\n"
        "Peak RSS is the whole process so far, payload generation included.\n");

    {
        constexpr int kCycles = 20;
        std::mt19937 rng(5);
        Bytes dff(2500 * 1000), txd(6500 * 1000);
        for (auto& b : dff) b = static_cast<std::uint8_t>(rng());
        for (auto& b : txd) b = static_cast<std::uint8_t>(rng());
        make_archive(fs, archive);
        ::sync();
        auto before = fs.size_of(archive);
        check(before.status(), "read the archive's length");
        std::vector<double> times;
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            auto t0 = Clock::now();
            car_mod_cycle(fs, archive, dff, txd);
            times.push_back(seconds_since(t0));
        }
        auto after = fs.size_of(archive);
        check(after.status(), "read the archive's length");
        std::printf(
            "car mod: %d installs and uninstalls of %.1f MB (2 entries replaced, saved ones put back): "
            "archive growth %lld bytes (goal 0), %.3fs per cycle (median)\n",
            kCycles, (dff.size() + txd.size()) / 1e6,
            static_cast<long long>(*after) - static_cast<long long>(*before), median(times));
    }
    if (!keep) std::filesystem::remove_all(dir);
    return 0;
}
