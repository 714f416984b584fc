#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace vexlo::sandbox {

// Makes a batch of uploads answer out of order: once armed with an order (for example 3, 1, 2), the
// next uploads are held until all of the batch have arrived, then let through one at a time in that
// order of arrival, a short pause apart so that their replies reach the client in that order too.
class UploadGate {
public:
    // `order` holds each of 1..n once; an empty order disarms the gate.
    bool arm(const std::vector<int>& order);
    // Called by an upload as it arrives; returns when it may go on: its place in the held batch (from
    // 1), 0 when it was not held, -1 when the sandbox is stopping.
    int pass();
    // Called by a held upload once its answer is ready: the next in order may go after a pause.
    void done(int place);
    void stop();

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<int> m_order;
    int m_arrived = 0;
    int m_turn = 0; // index into m_order of the upload that may go now
    std::chrono::steady_clock::time_point m_releaseAt;
    bool m_active = false;
    bool m_stopping = false;
};

} // namespace vexlo::sandbox
