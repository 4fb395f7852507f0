#pragma once

// What the preview's benchmarks share: a Qt application on the offscreen platform around Google
// Benchmark, a running glance-host (a copy in a temporary folder, driven through its standard input),
// the program's windows, and test pictures made with FreeImage.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace glance {
class TfrmMain;
}

namespace glance::bench {

// Runs the registered benchmarks inside a QApplication (offscreen unless a platform is chosen); Qt's
// own messages are dropped.
int RunBenchmarks(int argc, char** argv);

// A private temporary folder for one benchmark program: TMPDIR points at it, so the host's trail and
// the pictures stay there; removed at the end.
const QTemporaryDir& Sandbox();

// glance-host started from a copy of the program in the sandbox with --stdin, ready to take commands.
class TBenchHost {
public:
    TBenchHost();
    ~TBenchHost();
    // Sends one command line ("show PATH", "command s", ...) and waits for the host's answer.
    QByteArray Send(const QByteArray& line);

private:
    QProcess FProcess;
};

// The main window with its two information windows, as the program creates them (no start timer),
// shown on the offscreen platform.
class TBenchWindows {
public:
    TBenchWindows();
    ~TBenchWindows();
    TfrmMain& Main() const { return *FMain; }

private:
    std::unique_ptr<TfrmMain> FMain;
};

// A JPEG of width x height pixels (24 bits, a pattern that compresses like a photograph) in the
// sandbox; made once per name.
QString MakeJpeg(const QString& name, int width, int height);

} // namespace glance::bench
