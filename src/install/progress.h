// How the installation engines report progress. An engine makes one Progress for its run with
// the size of the program's own executable; only a large one (over 40 MiB) shows the progress
// window, so the engine calls the same steps either way and a small installation shows nothing.
//
// The protocol, in order:
//   begin(title, first_line)          before the work: title and first phase line, window shown
//   item(phase_text, i, n)            at the start of item i (from 0) of a phase of n items
//   advance(weight)                   after each item: the bar moves by floor(step x weight)
//   end()                             after the work: window hidden
// Texts are the program's own, in UTF-8 as the language table serves them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mv {

// The size above which the progress window is shown (a file of exactly this size shows none).
constexpr std::uint64_t kProgressWindowThreshold = 41'943'040;

// What shows the progress: the progress window, or a recorder in tests.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void set_title(const std::string& text) = 0;
    virtual void set_line(const std::string& text) = 0;
    virtual int position() const = 0;
    virtual void set_position(int position) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
};

class Progress {
public:
    // sink may be nullptr (no window at all, as in the command-line tool).
    Progress(ProgressSink* sink, std::uint64_t executable_size);

    bool shown() const { return sink_ != nullptr; }

    // total: the engine's weight total (at least the sum of its items' weights); the step,
    // 100.0 / total, is computed once here.
    void begin(const std::string& title, const std::string& first_line, int total);
    // The phase line: the phase text followed by "(i/n)".
    void item(std::string_view phase_text, int index, int count);
    // The bar moves by the whole part of step x weight, never past 100.
    void advance(int weight);
    void end();

    double step() const { return step_; }

private:
    ProgressSink* sink_;
    double step_ = 0;
};

// "%s(%i/%i)"
std::string progress_line(std::string_view phase_text, int index, int count);

}  // namespace mv
