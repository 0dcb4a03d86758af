// A deterministic backend for tests: no windows, fixed text widths, pictures of known sizes and
// a manual clock that fires the forms' timers.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/model.h"

namespace mv::ui {

class FakePicture : public PictureData {
public:
    FakePicture(int w, int h, std::string source) : w_(w), h_(h), source_(std::move(source)) {}
    int width() const override { return w_; }
    int height() const override { return h_; }
    const std::string& source() const { return source_; }

private:
    int w_, h_;
    std::string source_;
};

// Thrown out of exit_process so that a test sees the program end where it would.
struct ProcessExit {
    int status;
};

class FakeBackend : public Backend {
public:
    // Text is measured as this many pixels per character (code point) and the font's height
    // (its absolute value) plus 3 pixels high.
    static constexpr int kCharWidth = 7;

    void form_created(Form& form) override { forms.push_back(&form); }
    void form_destroyed(Form& form) override;
    void form_changed(Form&) override {}
    void control_changed(Form&, Control&) override { ++repaints; }
    void timer_changed(Form&, Timer& timer) override { next_due_.erase(&timer); }
    void focus(Form& form) override { focused = &form; }

    Size measure_text(const Font& font, std::string_view text) override;
    Size desktop_size() override { return desktop; }
    // The work area is the desktop less `taskbar` at its bottom; every sizeable or single-bordered
    // window's frame adds `frame` to its client size.
    Rect work_area() override { return {0, 0, desktop.width, desktop.height - taskbar}; }
    Size frame_size(const Form& form) override { return form.border() == BorderStyle::none ? Size{} : frame; }

    // Files named in `picture_files` load with that size; others fail.
    Picture load_picture(const std::string& path) override;
    Picture skin_picture(std::string_view name) override;
    Picture make_picture(int width, int height, const std::vector<std::uint32_t>& argb) override;

    void message_box(const std::string& text, const std::string& caption) override {
        messages.push_back(caption + ": " + text);
    }
    // Records the question like a message and answers with `answer_yes`.
    bool ask_yes_no(const std::string& text, const std::string& caption) override {
        messages.push_back(caption + "? " + text);
        return answer_yes;
    }
    bool answer_yes = false;
    // Records the question like a message and answers with `choice`.
    Choice ask_choice(const std::string& text, const std::string& caption, const std::string& first,
                      const std::string& second, const std::string& remember) override {
        messages.push_back(caption + "? " + text + " [" + first + " | " + second + " | " + remember + "]");
        return choice;
    }
    Choice choice;
    // Records the notice like a question and goes on (OK) unless `cancel_notice` is set.
    bool ask_ok_cancel(const std::string& text, const std::string& caption) override {
        messages.push_back(caption + "? " + text);
        return !cancel_notice;
    }
    bool cancel_notice = false;
    // Records the status and throws ProcessExit, as the real process would not come back.
    void exit_process(int status) override;
    // A modal showing returns at once, leaving the form shown for the test to work with.
    void run_modal(Form& form) override { modal.push_back(&form); }
    // Answers with `folder_choice` and records the title and the pre-selected folder.
    std::optional<std::string> browse_folder(Form&, const std::string& title, const std::string& initial) override {
        browsed.push_back({title, initial});
        return folder_choice;
    }

    // Answer with `open_choice` and `save_choice` and record the titles, as browse_folder does.
    std::vector<std::string> open_files(Form&, const std::string& title, const std::vector<FileFilter>& filters,
                                        bool many) override {
        opened.push_back({title, filters.size(), many});
        return open_choice;
    }
    std::optional<std::string> save_file(Form&, const std::string& title, const std::vector<FileFilter>&,
                                         const std::string& initial) override {
        saved.push_back({title, initial});
        return save_choice;
    }

    // Background work waits until the test runs it, on this thread, with run_background; a
    // handle dropped before then runs its work first, as the real one waits for its thread.
    std::unique_ptr<Work> run_in_background(std::function<void()> work) override;
    // Runs the work handed over so far, in order; returns how many ran.
    int run_background();

    // Moves the clock on, firing every running timer of every form as often as it falls due,
    // in time order. Stops early when the process ends; returns its status then.
    std::optional<int> advance(int ms);

    Size desktop{1280, 1024};
    int taskbar = 0;
    Size frame{0, 0};
    std::map<std::string, Size> picture_files;
    std::vector<std::string> messages;
    std::vector<Form*> forms;
    Form* focused = nullptr;
    std::optional<int> exit_status;
    int repaints = 0;
    std::vector<Form*> modal;
    std::optional<std::string> folder_choice;
    std::vector<std::pair<std::string, std::string>> browsed;  // title, pre-selected folder
    std::vector<std::string> open_choice;
    std::optional<std::string> save_choice;
    struct OpenCall {
        std::string title;
        std::size_t filters = 0;
        bool many = false;
    };
    std::vector<OpenCall> opened;
    std::vector<std::pair<std::string, std::string>> saved;  // title, proposed path
    // The made pictures' pixels, by the picture they became.
    std::map<const PictureData*, std::vector<std::uint32_t>> pixels;

private:
    using Job = std::shared_ptr<std::function<void()>>;
    std::vector<Job> background_;
    int now_ = 0;
    std::map<const Timer*, int> next_due_;
};

// What a native control does when the user acts on it: the value taken over, then on_change.
void user_types(Control& edit, std::string text);
void user_chooses(Control& list, int index);
// The user drags a sizeable window's border: the system keeps it at its smallest size or above.
void user_resizes(Form& form, Size client);

}  // namespace mv::ui
