#include "platform/memory_settings.h"

#include <algorithm>

namespace mv {

bool MemorySettingsStore::NoCase::operator()(const std::string& a, const std::string& b) const {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return lower(x) < lower(y); });
}

class MemorySettingsKey final : public SettingsKey {
public:
    MemorySettingsKey(MemorySettingsStore& store, std::string path) : store_(&store), path_(std::move(path)) {
        ++store_->open_keys;
    }
    ~MemorySettingsKey() override { close(); }

    bool has_value(const std::string& name) override { return values() && values()->count(name) > 0; }

    Result<std::string> read_string(const std::string& name) override {
        auto* v = values();
        if (!v || !v->count(name)) return make_error("the setting \"" + name + "\" is not stored");
        auto it = v->find(name);
        if (!it->second.is_string) return make_error("the setting \"" + name + "\" holds no text");
        return it->second.text;
    }

    Status write_string(const std::string& name, const std::string& value) override {
        if (!store_) return make_error("the settings key \"" + path_ + "\" is closed");
        if (store_->fail_writes) return make_error("cannot store the setting \"" + name + "\"");
        store_->set_value(path_, name, value);
        return {};
    }

    void close() override {
        if (store_) --store_->open_keys;
        store_ = nullptr;
    }

private:
    MemorySettingsStore::Values* values() {
        if (!store_) return nullptr;
        auto it = store_->keys_.find(path_);
        return it == store_->keys_.end() ? nullptr : &it->second;
    }

    MemorySettingsStore* store_;
    std::string path_;
};

Result<std::unique_ptr<SettingsKey>> MemorySettingsStore::open_key(const std::string& path, bool create) {
    if (fail_open) return make_error("cannot open the settings key \"" + path + "\"");
    if (!keys_.count(path)) {
        if (!create) return make_error("the settings key \"" + path + "\" does not exist");
        keys_[path];
    }
    ++opens;
    return std::unique_ptr<SettingsKey>(new MemorySettingsKey(*this, path));
}

bool MemorySettingsStore::has_key(const std::string& path) const { return keys_.count(path) > 0; }

std::optional<std::string> MemorySettingsStore::value(const std::string& path, const std::string& name) const {
    auto k = keys_.find(path);
    if (k == keys_.end()) return std::nullopt;
    auto v = k->second.find(name);
    if (v == k->second.end() || !v->second.is_string) return std::nullopt;
    return v->second.text;
}

void MemorySettingsStore::set_value(const std::string& path, const std::string& name, const std::string& value) {
    keys_[path][name] = Value{value, true};
}

void MemorySettingsStore::set_non_string_value(const std::string& path, const std::string& name) {
    keys_[path][name] = Value{"", false};
}

}  // namespace mv
