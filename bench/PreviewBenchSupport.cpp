/*
 * Prepares the surroundings the benchmarks run in. RunBenchmarks makes the sandbox and points
 * TMPDIR at it before it starts Qt and runs the registered benchmarks. The sandbox is one folder
 * per process, and both the host's program copy and the generated pictures are kept there for
 * reuse by later calls. Trouble with the sandbox, the host or a picture is thrown as
 * std::runtime_error.
 */
#include "PreviewBenchSupport.h"

#include "info/F_Info_FreeImage.h"
#include "info/F_Sentinel.h"
#include "preview/F_Main.h"

#include <FreeImage.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace glance::bench {

namespace {

void Silent(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

int RunBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(Silent);
    // Sandbox() is evaluated before TMPDIR changes, so its folder is made under the previous
    // temporary path.
    qputenv("TMPDIR", QFile::encodeName(Sandbox().path()));
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Glance"));
    // Removes the benchmark flags from argv; whatever is left after the program name makes the run
    // end with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

const QTemporaryDir& Sandbox() {
    static const QTemporaryDir sandbox(QDir::tempPath() + QStringLiteral("/glance-bench-XXXXXX"));
    if (!sandbox.isValid())
        throw std::runtime_error("cannot make the benchmark's temporary folder");
    return sandbox;
}

TBenchHost::TBenchHost() {
    const QString bin = QDir(Sandbox().path()).filePath(QStringLiteral("host"));
    const QString program = QDir(bin).filePath(QStringLiteral("glance-host"));
    if (!QFile::exists(program) &&
        (!QDir().mkpath(bin) || !QFile::copy(QStringLiteral(GLANCE_HOST_EXE), program)))
        throw std::runtime_error("cannot copy glance-host into the sandbox");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), Sandbox().path());
    FProcess.setProcessEnvironment(environment);
    FProcess.start(program, {QStringLiteral("--stdin")});
    if (!FProcess.waitForStarted() || !FProcess.waitForReadyRead() ||
        !FProcess.readLine().startsWith("ready "))
        throw std::runtime_error("glance-host did not get ready");
}

TBenchHost::~TBenchHost() {
    FProcess.write("quit\n");
    FProcess.closeWriteChannel();
    // After "quit" and the closed input the host has Qt's default 30 seconds to end before it is
    // killed.
    if (!FProcess.waitForFinished())
        FProcess.kill();
}

// An answer may arrive in pieces, so this waits until a whole line is buffered; a timeout or the
// host's exit throws.
QByteArray TBenchHost::Send(const QByteArray& line) {
    FProcess.write(line + '\n');
    while (!FProcess.canReadLine())
        if (!FProcess.waitForReadyRead())
            throw std::runtime_error("glance-host did not answer " + line.toStdString());
    return FProcess.readLine().trimmed();
}

TBenchWindows::TBenchWindows() : FMain(std::make_unique<TfrmMain>()) {
    auto* infoSentinel = new TfrmInfoSentinel(FMain.get(), FMain->actViewSentinel);
    auto* infoFreeImage = new TfrmInfoFreeImage(FMain.get(), FMain->actViewImageInfo);
    FMain->AttachInfoWindows(infoSentinel, infoFreeImage);
    FMain->show();
}

// Defined here because the unique_ptr needs the complete TfrmMain, which the header only declares.
TBenchWindows::~TBenchWindows() = default;

// Reuse goes by name alone, so each size needs a name of its own.
QString MakeJpeg(const QString& name, int width, int height) {
    const QString path = QDir(Sandbox().path()).filePath(name);
    if (QFile::exists(path))
        return path;
    FIBITMAP* dib = FreeImage_Allocate(width, height, 24);
    if (!dib)
        throw std::runtime_error("cannot allocate a picture");
    for (int y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(dib, y);
        for (int x = 0; x < width; ++x) {
            // The multiplications wrap, and blue takes the top byte: x = 1, y = 0 gives
            // 0x9E3779B1, hence 0x9E.
            const unsigned noise =
                (static_cast<unsigned>(x) * 2654435761u) ^ (static_cast<unsigned>(y) * 40503u);
            row[3 * x + FI_RGBA_RED] = static_cast<BYTE>(x * 255 / width);
            row[3 * x + FI_RGBA_GREEN] = static_cast<BYTE>(y * 255 / height);
            row[3 * x + FI_RGBA_BLUE] = static_cast<BYTE>(noise >> 24);
        }
    }
    const bool saved =
        FreeImage_Save(FIF_JPEG, dib, QFile::encodeName(path).constData(), JPEG_QUALITYGOOD) != 0;
    // Unloaded before the check, so a failed save does not leak the bitmap.
    FreeImage_Unload(dib);
    if (!saved)
        throw std::runtime_error("cannot save " + path.toStdString());
    return path;
}

} // namespace glance::bench
