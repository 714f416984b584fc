#pragma once

#include <QObject>

#include <functional>

namespace vexlo::platform {

// The phone's main queue: work posted here runs later on the main thread, in order. With a context,
// the work is dropped when the context is gone by then.
namespace MainQueue {

void post(std::function<void()> work, const QObject* context = nullptr);
// Runs after the delay as Clock::current() counts it.
void after(qint64 delayMs, std::function<void()> work, const QObject* context = nullptr);

} // namespace MainQueue

} // namespace vexlo::platform
