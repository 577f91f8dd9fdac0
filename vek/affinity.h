#pragma once

#include <sched.h>

namespace vek {

// Moves the calling thread and every thread started or restored after it to
// `mask`, which then stands for the process's mask (a benchmark times on other
// processors than it prepares on). Not for use while a Scheduler lives.
bool useProcessors(const cpu_set_t& mask);

} // namespace vek
