// Error values used throughout the core. Nothing in the core throws: every operation that can
// fail returns a Status or a Result<T> whose error carries a message a player or author can read.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace mv {

// What kind of failure an error is, where a caller acts on the kind; the message says the rest.
enum class ErrorCode {
    failed,  // anything else (the message says what)
    // The system refused this user the operation (the file's or folder's access rights): it may
    // succeed for an administrator, unlike a full disk or a file another program holds.
    access_denied,
    // Another program holds the file in a way that shuts this one out (the running game, a virus
    // scanner): closing it lets the operation through.
    in_use,
    // Another installation or removal holds the game folder.
    busy,
    // A text file a run edits cannot be read or replaced; the message is the one the player sees
    // for it (ExtraText::text_file_no_access, language/extra_texts.h).
    no_access,
    // The game reads VirtualStore copies of files a run would change (install/virtual_store.h).
    virtual_store,
    // An archive has no room for what is put into it where the game can read it (archive/img.h).
    no_room,
    // A link (a symbolic link, junction or other reparse point) on the way to a file to change:
    // nothing is changed through it. Also a member of a mod's archive that is a link.
    link,
    // Input from outside that is cut short or damaged where it cannot be read on (a mod's archive).
    damaged,
    // Input whose content is encrypted: it is refused, never decrypted.
    encrypted,
    // Input that would grow past a cap: a total size, a ratio of bytes out to bytes in, a count.
    too_large,
    // A path from outside that would leave its folder or that Windows cannot take as a file name.
    bad_path,
    // One volume of an archive split over several files.
    multi_volume,
};

struct Error {
    std::string message;
    ErrorCode code = ErrorCode::failed;

    bool is(ErrorCode c) const { return code == c; }
};

class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error e) : error_(std::move(e)) {}

    static Status ok() { return {}; }

    bool is_ok() const { return !error_.has_value(); }
    explicit operator bool() const { return is_ok(); }
    const std::string& message() const { return error_->message; }
    const Error& error() const { return *error_; }

private:
    std::optional<Error> error_;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::move(value)) {}
    Result(Error e) : v_(std::move(e)) {}

    bool is_ok() const { return v_.index() == 0; }
    explicit operator bool() const { return is_ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const { return std::get<1>(v_); }
    const std::string& message() const { return error().message; }
    Status status() const { return is_ok() ? Status() : Status(error()); }

private:
    std::variant<T, Error> v_;
};

inline Error make_error(std::string message, ErrorCode code = ErrorCode::failed) {
    return Error{std::move(message), code};
}

}  // namespace mv

// Propagates a failed Status or Result from the enclosing function.
#define MV_TRY(expr)                                   \
    do {                                               \
        auto mv_try_status_ = (expr);                  \
        if (!mv_try_status_) return mv_try_status_.error(); \
    } while (0)
