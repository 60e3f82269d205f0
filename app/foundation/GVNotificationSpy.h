#pragma once

// Logs every notification of the default centre ("default: <name>") while it spies. Main thread.
class GVNotificationSpy {
public:
    GVNotificationSpy() = delete;
    // Nothing when already spying.
    static void startSpying();
    // Nothing when not spying.
    static void stopSpying();
    static bool isSpying();
};
