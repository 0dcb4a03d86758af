/*
 * Builds an installer file from plain lists of records, for tests to run against. The write method
 * first lays down a small stub holding the marker, the game index and the package's start, then
 * fills a PackageContents from the builder's fields. Pictures, entries, loose files and toolbar
 * programs are gathered in a memory file, and write_package copies them from there behind the
 * stub. Failures are reported through gtest expectations, so the path comes back even when writing
 * went wrong.
 */
#include "package_builder.h"

#include <gtest/gtest.h>

#include "models/model_writer.h"
#include "package/stub.h"
#include "platform/files.h"
#include "platform/memory_file.h"

namespace mv::test {

std::string PackageBuilder::write(const std::string& path, std::uint64_t stub_size,
                                  std::uint64_t total_size) const {
    auto f = native_file_system().open(path, OpenMode::create_truncate);
    EXPECT_TRUE(f) << f.message();
    if (!f) return path;
    ByteWriter stub;
    stub.raw("MZ stand-in stub ");
    stub.raw(kStubMarker, sizeof kStubMarker);
    stub.u32(static_cast<std::uint32_t>(kBuiltGameIndex));
    stub.u32(static_cast<std::uint32_t>(stub_size));
    // The constants go in before the file is resized to stub_size, so stub_size must be at least
    // as long as these bytes or the resize cuts them off.
    EXPECT_TRUE((*f)->write_at(0, stub.bytes().data(), stub.bytes().size()));
    EXPECT_TRUE((*f)->resize(stub_size));

    PackageHeader h;
    h.mod_name.set(mod_name);
    // Without a description the length field stays 0, while an empty string would store one zero
    // byte and give a length of 1.
    if (description) h.set_description(*description);
    h.model_name.set(model);
    h.author.set(author);
    h.email.set(email);
    h.site.set(site);
    h.converter.set(converter);
    h.uploader.set(uploader);
    h.install_mode = mode;
    h.thumbnail_count = static_cast<std::uint16_t>(thumbnails.size());
    // The order is that of the sections in the package: imports, removes, copies, deletes, edits,
    // settings lines.
    h.counts = {static_cast<std::uint16_t>(imports.size()), static_cast<std::uint16_t>(removes.size()),
                static_cast<std::uint16_t>(copies.size()),  static_cast<std::uint16_t>(deletes.size()),
                static_cast<std::uint16_t>(edits.size()),   static_cast<std::uint16_t>(lines.size())};

    // The data blocks lie one after another in a file of their own, which the records point into.
    MemoryFile blocks;
    auto block = [&](const std::string& data) {
        // The offset is taken before the data is appended: blocks of 5 and 3 bytes get the offsets
        // 0 and 5.
        DataRef r{blocks.data().size(), static_cast<std::uint32_t>(data.size())};
        blocks.data().insert(blocks.data().end(), data.begin(), data.end());
        return r;
    };
    PackageContents p;
    p.header = h;
    for (const auto& t : thumbnails) {
        ThumbnailRecord r;
        r.extension.set("jpg");
        r.data = block(t);
        p.thumbnails.push_back(r);
    }
    for (const auto& e : imports)
        p.img_imports.push_back({LengthText::composed(e.archive), fixed_entry_name(e.name), block(e.data)});
    for (const auto& e : removes) p.img_removes.push_back({LengthText::composed(e.archive), fixed_entry_name(e.name)});
    for (const auto& c : copies)
        p.file_copies.push_back({LengthText::composed(c.path), block(c.data), c.delete_on_uninstall});
    for (const auto& d : deletes) p.file_deletes.push_back({LengthText::composed(d)});
    p.text_edits = edits;
    p.settings_lines = lines;
    p.toolbar_a.data = block(toolbar_a);
    p.toolbar_b.data = block(toolbar_b);
    // The offsets in p are positions in blocks, not in the installer.
    Status written = write_package(**f, stub_size, kBuiltGameIndex, p, blocks);
    EXPECT_TRUE(written) << written.message();
    auto end = (*f)->size();
    // A total_size at or below the package's end, such as the default 0, leaves the file as it is.
    if (end && total_size > *end) {
        EXPECT_TRUE((*f)->resize(total_size));
    }
    EXPECT_TRUE((*f)->close());
    return path;
}

TextEditRecord edit(const std::string& path, std::vector<TextEditRule> rules) {
    return {LengthText::composed(path), std::move(rules)};
}

std::string model(const std::string& name, const std::string& label, std::size_t size) {
    const Bytes b = models::make_model_file(models::kind_of_name(name), "model", label, size);
    return std::string(b.begin(), b.end());
}

}  // namespace mv::test
