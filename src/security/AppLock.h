#pragma once

#include <QtGlobal>

#include <functional>

namespace vexlo {

// The lock decisions of the running app: at launch, once the session is loaded, and on every return
// from the background after ten minutes or more. The fingerprint comes first where the desktop has a
// reader with an enrolled finger, then the gesture pattern. Whatever cannot be decided (a keyring
// that cannot be read, a lock that cannot be shown) ends at the login screen, never unlocked.
class AppLock {
public:
    static constexpr qint64 kRelockAfterMs = 600'000;
    static constexpr char16_t kFingerprintReason[] = u"使用指纹解锁?";

    // Launch, after the ticket revalidation has been posted.
    static void lockDecision();
    static void fingerPrintMethod();
    static void gesturePassword();
    // `backgroundMs`: how long the app was away, on a clock that does not go back.
    static void applicationWillEnterForeground(qint64 backgroundMs);

    // Whether the fingerprint reader is being asked now; the window is covered meanwhile.
    static bool isAsking();
    // Runs `work` once the running attempt has ended and whatever it led to is on screen; at once
    // when none runs.
    static void afterAttempt(std::function<void()> work);

private:
    static void presentLogin();
    static void presentVerify();
};

} // namespace vexlo
