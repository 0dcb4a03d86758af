/*
 * Stands in for the window system in tests, with time and background work moving on the calling
 * thread. Work passed to run_in_background sits in a slot shared by the queue and the returned
 * handle; whichever of run_background or the handle's destructor gets there first empties the slot
 * and runs the work. advance fires the timers of the registered forms from a table of due times,
 * which the form and timer notifications keep current. The free functions at the end play the
 * user's input.
 */
#include "fake_backend.h"

#include <algorithm>
#include <cstdlib>

#include "ui/skin.h"

namespace mv::ui {

void FakeBackend::form_destroyed(Form& form) {
    std::erase(forms, &form);
    std::erase(modal, &form);
    if (focused == &form) focused = nullptr;
    // Due times are keyed by the timer's address, so they must go while the form still has its
    // timers.
    for (const auto& timer : form.timers()) next_due_.erase(timer.get());
}

// Counts the bytes that do not continue a UTF-8 sequence: C3 A9 is one code point, so it measures
// 7 pixels wide.
static int code_points(std::string_view s) {
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

Size FakeBackend::measure_text(const Font& font, std::string_view text) {
    return {kCharWidth * code_points(text), std::abs(font.height) + 3};
}

Picture FakeBackend::load_picture(const std::string& path) {
    auto it = picture_files.find(path);
    if (it == picture_files.end()) return nullptr;
    return std::make_shared<FakePicture>(it->second.width, it->second.height, path);
}

Picture FakeBackend::skin_picture(std::string_view name) {
    // Model pictures are looked up first and share one size; a name unknown to both lookups gives
    // null.
    if (model_picture_index(name) >= 0)
        return std::make_shared<FakePicture>(kModelPictureSize.width, kModelPictureSize.height, std::string(name));
    const SkinPicture* p = find_skin_picture(name);
    if (!p) return nullptr;
    return std::make_shared<FakePicture>(p->width, p->height, std::string(name));
}

Picture FakeBackend::make_picture(int width, int height, const std::vector<std::uint32_t>& argb) {
    auto p = std::make_shared<FakePicture>(width, height, "pixels");
    pixels[p.get()] = argb;
    return p;
}

void FakeBackend::exit_process(int status) {
    exit_status = status;
    throw ProcessExit{status};
}

namespace {

class FakeWork : public Backend::Work {
public:
    explicit FakeWork(std::shared_ptr<std::function<void()>> job) : job_(std::move(job)) {}
    ~FakeWork() override {
        if (!*job_) return;
        // The slot is emptied before the call, so run_background skips this job and it cannot run
        // twice.
        auto work = std::move(*job_);
        *job_ = nullptr;
        work();
    }

private:
    std::shared_ptr<std::function<void()>> job_;
};

}  // namespace

std::unique_ptr<Backend::Work> FakeBackend::run_in_background(std::function<void()> work) {
    auto job = std::make_shared<std::function<void()>>(std::move(work));
    background_.push_back(job);
    return std::make_unique<FakeWork>(job);
}

int FakeBackend::run_background() {
    int ran = 0;
    // Work may hand over more work while it runs.
    while (!background_.empty()) {
        Job job = background_.front();
        // The job leaves the queue before it runs, because its work may append to the same vector.
        background_.erase(background_.begin());
        if (!*job) continue;
        auto work = std::move(*job);
        *job = nullptr;
        work();
        ++ran;
    }
    return ran;
}

std::optional<int> FakeBackend::advance(int ms) {
    int end = now_ + ms;
    try {
        for (;;) {
            // The earliest due timer fires next; a timer that starts now is due one interval later.
            Timer* next = nullptr;
            // One past the end, so a timer due exactly at the end still fires. Starting at 0,
            // advance(250) fires a 100 ms timer at 100 and 200 and keeps 300 for a later call.
            int due = end + 1;
            for (Form* f : forms)
                for (auto& t : f->timers()) {
                    if (!t->running()) {
                        next_due_.erase(t.get());
                        continue;
                    }
                    auto [it, fresh] = next_due_.try_emplace(t.get(), now_ + t->interval());
                    if (it->second < due) {
                        due = it->second;
                        next = t.get();
                    }
                }
            if (!next) break;
            now_ = due;
            // Booked before the handler runs, so a timer_changed call from inside it can still
            // drop the entry.
            next_due_[next] = due + next->interval();
            if (next->on_timer) next->on_timer();
        }
    } catch (const ProcessExit& e) {
        return e.status;
    }
    now_ = end;
    return std::nullopt;
}

void user_types(Control& edit, std::string text) {
    edit.take_typed_text(std::move(text));
    // Calls a temporary made from on_change, so the handler may replace on_change while it runs.
    if (edit.on_change) ClickHandler(edit.on_change)(edit);
}

void user_chooses(Control& list, int index) {
    list.take_selection(index);
    if (list.on_change) ClickHandler(list.on_change)(list);
}

void user_resizes(Form& form, Size client) {
    const Size least = form.min_client_size();
    form.take_client_size({std::max(client.width, least.width), std::max(client.height, least.height)});
}

}  // namespace mv::ui
