/*
 * Turns an engine's weighted steps into a title, a phase line and a bar position on a sink. The
 * constructor drops the sink for a small executable, and every later call then leaves the window
 * alone.
 */
#include "install/progress.h"

#include <algorithm>
#include <cmath>

namespace mv {

Progress::Progress(ProgressSink* sink, std::uint64_t executable_size)
    : sink_(executable_size > kProgressWindowThreshold ? sink : nullptr) {}

void Progress::begin(const std::string& title, const std::string& first_line, int total) {
    step_ = total > 0 ? 100.0 / total : 0.0;
    if (!sink_) return;
    sink_->set_title(title);
    sink_->set_line(first_line);
    sink_->show();
}

std::string progress_line(std::string_view phase_text, int index, int count) {
    std::string line(phase_text);
    line += '(' + std::to_string(index) + '/' + std::to_string(count) + ')';
    return line;
}

void Progress::item(std::string_view phase_text, int index, int count) {
    if (sink_) sink_->set_line(progress_line(phase_text, index, count));
}

// The position is kept by the sink alone. With a total of 3 the step is 33.33, so three calls of
// weight 1 give 33, 66 and 99.
void Progress::advance(int weight) {
    if (!sink_) return;
    // Each increment is cut to a whole number before it is added, as the bar has whole steps.
    double sum = sink_->position() + std::floor(step_ * weight);
    sink_->set_position(std::clamp(static_cast<int>(sum), 0, 100));
}

void Progress::end() {
    if (sink_) sink_->hide();
}

}  // namespace mv
