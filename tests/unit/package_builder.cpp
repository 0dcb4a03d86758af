#include "package_builder.h"

#include <gtest/gtest.h>

#include "package/stub.h"
#include "platform/files.h"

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
    EXPECT_TRUE((*f)->write_at(0, stub.bytes().data(), stub.bytes().size()));
    EXPECT_TRUE((*f)->resize(stub_size));

    PackageHeader h;
    h.mod_name.set(mod_name);
    if (description) h.set_description(*description);
    h.model_name.set(model);
    h.author.set(author);
    h.email.set(email);
    h.site.set(site);
    h.converter.set(converter);
    h.uploader.set(uploader);
    h.install_mode = mode;
    h.thumbnail_count = static_cast<std::uint16_t>(thumbnails.size());
    h.counts = {static_cast<std::uint16_t>(imports.size()), static_cast<std::uint16_t>(removes.size()),
                static_cast<std::uint16_t>(copies.size()),  static_cast<std::uint16_t>(deletes.size()),
                static_cast<std::uint16_t>(edits.size()),   static_cast<std::uint16_t>(lines.size())};

    // Each block is a temporary that lives until the record that streams it has been written.
    auto bytes = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    PackageWriter w(**f, stub_size, kBuiltGameIndex);
    EXPECT_TRUE(w.header(h));
    for (const auto& t : thumbnails) {
        FixedText<4> ext;
        ext.set("jpg");
        EXPECT_TRUE(w.thumbnail(ext, DataSource::of(bytes(t))));
    }
    for (const auto& e : imports)
        EXPECT_TRUE(w.img_import(LengthText::composed(e.archive), fixed_entry_name(e.name),
                                 DataSource::of(bytes(e.data))));
    for (const auto& e : removes)
        EXPECT_TRUE(w.img_remove(LengthText::composed(e.archive), fixed_entry_name(e.name)));
    for (const auto& c : copies)
        EXPECT_TRUE(w.file_copy(LengthText::composed(c.path), DataSource::of(bytes(c.data)),
                                c.delete_on_uninstall));
    for (const auto& d : deletes) EXPECT_TRUE(w.file_delete(LengthText::composed(d)));
    for (const auto& e : edits) EXPECT_TRUE(w.text_edit(e));
    for (const auto& l : lines) EXPECT_TRUE(w.settings_line(l));
    EXPECT_TRUE(w.toolbar(DataSource::of(bytes(toolbar_a))));
    EXPECT_TRUE(w.toolbar(DataSource::of(bytes(toolbar_b))));
    if (total_size > w.position()) {
        EXPECT_TRUE((*f)->resize(total_size));
    }
    EXPECT_TRUE((*f)->close());
    return path;
}

TextEditRecord edit(const std::string& path, std::vector<TextEditRule> rules) {
    return {LengthText::composed(path), std::move(rules)};
}

}  // namespace mv::test
