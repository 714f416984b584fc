/*
 * Holds a batch of uploads with one mutex and one condition variable. arm records the order, and
 * each pass counts an arrival, then waits until the batch is full and its own arrival number is
 * due. done moves the turn on and sets the time after which the next upload may go. stop wakes
 * every waiter so that it returns -1.
 */
#include "UploadGate.h"

#include <algorithm>

namespace vexlo::sandbox {
namespace {

constexpr auto kPause = std::chrono::milliseconds(150);
constexpr auto kWaitLimit = std::chrono::seconds(10);

} // namespace

bool UploadGate::arm(const std::vector<int>& order) {
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    // Sorted, a valid order reads 1, 2, …, n: {3, 1, 2} passes, while {1, 1, 3} fails at index 1.
    // A rejected order leaves the gate as it was.
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i] != int(i) + 1)
            return false;
    }
    std::lock_guard lock(m_mutex);
    m_order = order;
    m_arrived = 0;
    m_turn = 0;
    m_active = !order.empty();
    m_wake.notify_all();
    return true;
}

int UploadGate::pass() {
    std::unique_lock lock(m_mutex);
    if (!m_active)
        return 0;
    const int me = ++m_arrived;
    const int batch = int(m_order.size());
    if (m_arrived == batch)
        m_active = false; // the batch is complete; later uploads go straight through
    m_wake.notify_all();
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (!m_stopping) {
        // m_order[m_turn] names the arrival that may go now. With order 3, 1, 2, the third arrival
        // goes first, and the first goes only after done and the pause.
        if (m_arrived >= batch && m_turn < batch && m_order[size_t(m_turn)] == me) {
            if (std::chrono::steady_clock::now() >= m_releaseAt)
                return me;
            m_wake.wait_until(lock, m_releaseAt);
            continue;
        }
        // The deadline counts from this upload's arrival; once the batch is full, the waits for
        // m_releaseAt are not bounded by it.
        if (m_wake.wait_until(lock, deadline) == std::cv_status::timeout)
            return me; // a batch that never fills lets its uploads go rather than hang
    }
    return -1;
}

void UploadGate::done(int place) {
    if (place <= 0)
        return;
    std::lock_guard lock(m_mutex);
    ++m_turn;
    m_releaseAt = std::chrono::steady_clock::now() + kPause;
    m_wake.notify_all();
}

void UploadGate::stop() {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    m_wake.notify_all();
}

} // namespace vexlo::sandbox
