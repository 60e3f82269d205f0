/*
 * Runs real child processes through the wrapper and records the callbacks its controller receives:
 * one start, any number of output chunks, then one finish with a status. The status is the exit
 * code, the signal number if a signal ended the child, or -1 if it could not be started. Output
 * arrives asynchronously, so tests wait with spinUntil for the recorder to reach a state before
 * they go on. Stopping and destroying, by contrast, must have reported the finish by the time they
 * return.
 */
#include "foundation/KLTaskWrapper.h"
#include "ns/Log.h"

#include "FoundationTestSupport.h"

#include <QElapsedTimer>
#include <csignal>
#include <gtest/gtest.h>

using foundation_test::spinUntil;

namespace {

struct Recorder : KLTaskWrapperController {
    int started = 0;
    int finished = 0;
    // A value no test expects, so a finish that was not reported cannot pass for a real status.
    int status = -100;
    QByteArray output;

    void processStarted(KLTaskWrapper *) override { ++started; }
    void appendOutput(const QByteArray &bytes, KLTaskWrapper *) override {
        EXPECT_FALSE(bytes.isEmpty());
        EXPECT_EQ(finished, 0) << "no output after the end";
        // Chunks may split the output anywhere, so tests compare the joined bytes and not single
        // calls.
        output += bytes;
    }
    void processFinished(KLTaskWrapper *, int withStatus) override {
        ++finished;
        status = withStatus;
    }
};

QStringList shell(const char *script) {
    // The first entry is the executable, the rest are its arguments.
    return {"/bin/sh", "-c", QString::fromLatin1(script)};
}

} // namespace

TEST(KLTaskWrapper, MergesOutputAndReportsTheExitStatus) {
    auto recorder = std::make_shared<Recorder>();
    KLTaskWrapper wrapper(recorder, shell("echo out; echo err 1>&2; echo more; exit 3"), QString("info"));
    EXPECT_EQ(wrapper.userInfo().toString(), "info");
    wrapper.startProcess();
    EXPECT_EQ(recorder->started, 1);
    EXPECT_GT(wrapper.processIdentifier(), 0);
    ASSERT_TRUE(spinUntil([&] { return recorder->finished > 0; }));
    // The error line keeps its place between the two ordinary ones, so both streams must be merged
    // in the order written.
    EXPECT_EQ(recorder->output, "out\nerr\nmore\n");
    EXPECT_EQ(recorder->status, 3);
    EXPECT_FALSE(wrapper.isRunning());
    // Stopping a finished process, even twice, must not report a second finish.
    wrapper.stopProcess();
    wrapper.stopProcess();
    EXPECT_EQ(recorder->finished, 1);
    EXPECT_EQ(recorder.use_count(), 1) << "the controller is dropped once the process has finished";
}

TEST(KLTaskWrapper, SendsInputToTheChild) {
    auto recorder = std::make_shared<Recorder>();
    KLTaskWrapper wrapper(recorder, {"/bin/cat"});
    wrapper.startProcess();
    wrapper.sendToProcess("hello ");
    wrapper.sendDataToProcess("world");
    ASSERT_TRUE(spinUntil([&] { return recorder->output == "hello world"; }));
    EXPECT_TRUE(wrapper.isRunning());
    // cat runs until its input closes, so the test has to end it.
    wrapper.stopProcess();
    EXPECT_EQ(recorder->status, SIGTERM);
    EXPECT_EQ(recorder->finished, 1);
}

TEST(KLTaskWrapper, ChildIgnoringTerminationIsKilledAfterTheBound) {
    auto recorder = std::make_shared<Recorder>();
    // An ignored signal stays ignored across exec, so sleep disregards TERM too. Waiting for
    // "ready" ensures the trap is set before the stop; otherwise TERM could end the shell and the
    // status would be SIGTERM.
    KLTaskWrapper wrapper(recorder, shell("trap '' TERM; echo ready; exec sleep 60"));
    wrapper.setTerminationTimeout(0.3);
    wrapper.startProcess();
    ASSERT_TRUE(spinUntil([&] { return recorder->output.contains("ready"); }));
    QElapsedTimer clock;
    clock.start();
    wrapper.stopProcess();
    const qint64 took = clock.elapsed();
    EXPECT_EQ(recorder->finished, 1);
    EXPECT_EQ(recorder->status, SIGKILL);
    // The bound is 300 ms; 250 allows for timer slack, and 5000 is far below the 60 seconds sleep
    // would take.
    EXPECT_GE(took, 250);
    EXPECT_LT(took, 5000);
    EXPECT_EQ(recorder->output, "ready\n");
}

TEST(KLTaskWrapper, DescendantHoldingTheOutputOpenDoesNotHang) {
    auto recorder = std::make_shared<Recorder>();
    // The shell starts a background child that inherits the output, then ends.
    KLTaskWrapper wrapper(recorder, shell("sleep 3 & echo parent done"));
    wrapper.startProcess();
    ASSERT_TRUE(spinUntil([&] { return recorder->output.contains("parent done"); }));
    QElapsedTimer clock;
    clock.start();
    // The shell may already be gone while sleep still holds the pipe open, so the end of the
    // process and the end of the output come at different times.
    wrapper.stopProcess();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(recorder->finished, 1);
}

TEST(KLTaskWrapper, DestroyingARunningWrapperStopsTheChildAndReports) {
    auto recorder = std::make_shared<Recorder>();
    {
        KLTaskWrapper wrapper(recorder, shell("echo hi; exec sleep 60"));
        wrapper.startProcess();
        ASSERT_TRUE(spinUntil([&] { return !recorder->output.isEmpty(); }));
    }
    // The destructor ran at the closing brace. The recorder survives it because the test holds its
    // own reference.
    EXPECT_EQ(recorder->finished, 1);
    EXPECT_EQ(recorder->status, SIGTERM);
    EXPECT_EQ(recorder->output, "hi\n");
}

TEST(KLTaskWrapper, MissingExecutableFinishesWithMinusOne) {
    QStringList lines;
    auto previous = ns::setLogSink([&](const QString &line) { lines.append(line); });
    auto recorder = std::make_shared<Recorder>();
    KLTaskWrapper wrapper(recorder, {"/no/such/tool", "arg"});
    wrapper.startProcess();
    // Restored before the checks, as the sink refers to the local list.
    ns::setLogSink(std::move(previous));
    // A failed launch still reports a start and then a finish, both within startProcess.
    EXPECT_EQ(recorder->started, 1);
    EXPECT_EQ(recorder->finished, 1);
    EXPECT_EQ(recorder->status, -1);
    EXPECT_FALSE(wrapper.isRunning());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("Could not start the process '/no/such/tool'"));
}

TEST(KLTaskWrapper, ControllerMayStopFromItsCallback) {
    struct Stopper : Recorder {
        void appendOutput(const QByteArray &bytes, KLTaskWrapper *wrapper) override {
            Recorder::appendOutput(bytes, wrapper);
            // Re-enters the wrapper from its own callback. The bytes are recorded first, and
            // "second", due 0.2 seconds later, must not arrive.
            wrapper->stopProcess();
        }
    };
    auto stopper = std::make_shared<Stopper>();
    KLTaskWrapper wrapper(stopper, shell("echo first; sleep 0.2; echo second; exec sleep 60"));
    wrapper.startProcess();
    ASSERT_TRUE(spinUntil([&] { return stopper->finished > 0; }));
    EXPECT_EQ(stopper->finished, 1);
    EXPECT_TRUE(stopper->output.startsWith("first\n"));
    EXPECT_FALSE(stopper->output.contains("second"));
}
