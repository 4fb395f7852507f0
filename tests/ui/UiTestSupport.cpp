/*
 * Gives the Qt tests a controllable world around the preview window: the real windows, a host
 * imitated by a live process and files on disk, a recorder in place of the window system, and a
 * timer that answers message boxes. A pamphlet starts in Next, which numbers it, or in Show, which
 * also writes it; both writing paths end in WriteBytes, where the sentinel file is changed. The
 * files made here lie under TempFolder, so tests and child processes must agree on that folder.
 * Set-up steps that fail throw std::runtime_error, which keeps a test from going on with half-made
 * files.
 */
#include "UiTestSupport.h"

#include "info/F_Info_FreeImage.h"
#include "info/F_Sentinel.h"
#include "preview/F_Main.h"
#include "preview/M_Main.h"
#include "sentinel/TPamphletEncoder.h"

#include <FreeImage.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// ThreadSanitizer's settings for the Qt tests. Qt is not instrumented, so its own synchronisation (its
// mutexes are futexes in inline code) is invisible to the sanitizer, and the allocations and copies its
// painting thread pool makes would be reported as races: what Qt's libraries do through the
// sanitizer's interceptors is not tracked. Glance's own code, the watcher and every lock it takes stay
// fully checked. The test processes start their children without fork (see TFakeHost), except
// QProcess, whose child executes its program at once.
constexpr const char* kThreadSanitizerOptions = "die_after_fork=0";
// Adjacent literals join into one string, so the newline that ends each entry is what separates
// them. The file names carry Qt's major version; another major version needs other names here.
constexpr const char* kThreadSanitizerSuppressions = "called_from_lib:libQt6Core.so.6\n"
                                                     "called_from_lib:libQt6Gui.so.6\n"
                                                     "called_from_lib:libQt6Widgets.so.6\n"
                                                     "called_from_lib:libQt6Test.so.6\n";

} // namespace

#if defined(__SANITIZE_THREAD__)
// The sanitizer's runtime looks this function up by its C name and calls it during its own start,
// before main. It may therefore return only data that needs no run-time initialisation.
extern "C" const char* __tsan_default_options() {
    return kThreadSanitizerOptions;
}
extern "C" const char* __tsan_default_suppressions() {
    return kThreadSanitizerSuppressions;
}
#endif

namespace glance::test {

// ---- TGlanceWindows -----------------------------------------------------------------------------------

TGlanceWindows::TGlanceWindows(bool withModule) {
    QApplication::setApplicationName(QStringLiteral("Glance"));
    FMain = std::make_unique<TfrmMain>();
    // The raw pointers are for access alone: the main window deletes both information windows, so
    // they dangle once FMain is reset.
    FInfoSentinel = new TfrmInfoSentinel(FMain.get(), FMain->actViewSentinel);
    FInfoFreeImage = new TfrmInfoFreeImage(FMain.get(), FMain->actViewImageInfo);
    FMain->AttachInfoWindows(FInfoSentinel, FInfoFreeImage);
    if (withModule)
        FModule = std::make_unique<TmodMain>(*FMain);
}

TGlanceWindows::~TGlanceWindows() {
    Destroy();
}

// The module goes first because it was built on a reference to the main window. Resetting an empty
// pointer does nothing, so a test may call this early and the destructor may repeat it.
void TGlanceWindows::Destroy() {
    FModule.reset();
    FMain.reset();
}

// ---- TFakeHost ------------------------------------------------------------------------------------

TFakeHost::TFakeHost(const QString& name)
    : FFolder(QDir(TempFolder()).filePath(QStringLiteral("fake-") + name)),
      FTrail(QDir(TempFolder()).filePath(QStringLiteral("QTMP-") + name)) {
    const QString bin = QDir(FFolder).filePath(QStringLiteral("bin"));
    const QString standIn = QDir(bin).filePath(QStringLiteral("fake-host"));
    FSentinelPath = QDir(bin).filePath(QStringLiteral("qbar.dat"));
    // What an earlier run that died left behind goes first.
    QDir(FFolder).removeRecursively();
    QDir(FTrail).removeRecursively();
    // QFile::copy refuses to replace an existing file, which is why the old folders have to be
    // gone by now. The copy keeps the permissions of the source, so it can be executed.
    if (!QDir().mkpath(bin) || !QDir().mkpath(FTrail) || !QFile::copy(QStringLiteral("/bin/sleep"), standIn))
        throw std::runtime_error("cannot lay the fake host's trail in " + Utf8(TempFolder()));
    // posix_spawn, not fork: a fork in the multithreaded test process would upset ThreadSanitizer. The
    // stand-in ends by itself after ten minutes should the test die before it can end it.
    std::string program = Utf8(standIn);
    std::string seconds = "600";
    // The argument list takes writable char pointers, hence the std::string locals; the null
    // pointer ends the list.
    char* arguments[] = {program.data(), seconds.data(), nullptr};
    // posix_spawn returns the error number itself, so success is 0 and a test for a negative
    // result would miss failures.
    if (posix_spawn(&FStandIn, program.c_str(), nullptr, nullptr, arguments, environ) != 0)
        throw std::runtime_error("cannot start the fake host " + program);
    // The process id is written as bare hexadecimal digits: process 4660 gives "1234".
    QFile pid(QDir(FTrail).filePath(QStringLiteral("qln.pid")));
    if (!pid.open(QIODevice::WriteOnly) || pid.write(QByteArray::number(FStandIn, 16)) < 0)
        throw std::runtime_error("cannot write the fake host's process-id file");
    // An empty sentinel file exists from the start, before the first pamphlet.
    WriteBytes({});
}

TFakeHost::~TFakeHost() {
    kill(FStandIn, SIGKILL);
    waitpid(FStandIn, nullptr, 0);
    QDir(FTrail).removeRecursively();
    QDir(FFolder).removeRecursively();
}

// The first pamphlet gets number 1, and the 16-bit counter wraps from 65535 to 0. Calling this
// uses up a number even when the pamphlet is not written afterwards.
TPamphletEncoder TFakeHost::Next(const QString& thisPath) {
    TPamphletEncoder encoder;
    encoder.Header.Sequence = ++FSequence;
    encoder.ThisPath = Utf8(thisPath);
    return encoder;
}

std::uint16_t TFakeHost::Show(const QString& thisPath, char commandChar, std::uint32_t hwnd) {
    TPamphletEncoder encoder = Next(thisPath);
    encoder.Header.HWnd = hwnd;
    // With 's' the header carries Command '^' and CommandChar 115; with 0 both fields keep the
    // encoder's defaults.
    if (commandChar != 0) {
        encoder.Header.Command = '^';
        encoder.Header.CommandChar = static_cast<std::uint8_t>(commandChar);
    }
    Write(encoder);
    return encoder.Header.Sequence;
}

void TFakeHost::Write(const TPamphletEncoder& encoder) {
    WriteBytes(encoder.Encode());
}

void TFakeHost::WriteBytes(const std::string& bytes) {
    // There is no O_TRUNC, since it would empty the file before the new content is there. The mode
    // 0600 counts only when the file is created.
    const int fd = ::open(FSentinelPath.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot open " + Utf8(FSentinelPath));
    constexpr std::size_t kSequenceBytes = 2;
    const std::size_t head = std::min(bytes.size(), kSequenceBytes);
    // For 10 bytes this writes 8 at offset 2, sets the length to 10, which cuts off the rest of a
    // longer predecessor, and then writes 2 at offset 0. The chain stops at the first failure, so
    // a new sequence number does not announce content that was not written. Empty input writes
    // nothing and truncates the file to 0.
    const bool written = ::pwrite(fd, bytes.data() + head, bytes.size() - head, static_cast<off_t>(head)) ==
                             static_cast<ssize_t>(bytes.size() - head) &&
                         ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 &&
                         ::pwrite(fd, bytes.data(), head, 0) == static_cast<ssize_t>(head);
    ::close(fd);
    // Thrown after the close, so the descriptor is released on failure too.
    if (!written)
        throw std::runtime_error("cannot write " + Utf8(FSentinelPath));
}

// ---- TFakeWindowSystem ----------------------------------------------------------------------------

TWindowOps TFakeWindowSystem::Ops() {
    TWindowOps ops;
    ops.IsWindow = [this](platform::THostWindow window) { return Windows.count(window) > 0; };
    ops.GetForegroundWindow = [this] { return Foreground; };
    // The request takes effect at once, so a following GetForegroundWindow reports this window,
    // even one absent from Windows. ShowWindowRestore below only records the call.
    ops.SetForegroundWindow = [this](platform::THostWindow window) {
        Calls.append(QStringLiteral("SetForegroundWindow %1").arg(window));
        Foreground = window;
    };
    ops.ShowWindowRestore = [this](platform::THostWindow window) {
        Calls.append(QStringLiteral("ShowWindowRestore %1").arg(window));
    };
    return ops;
}

// ---- TMessageBoxCloser ----------------------------------------------------------------------------

TMessageBoxCloser::TMessageBoxCloser() {
    connect(&FTimer, &QTimer::timeout, this, &TMessageBoxCloser::Poll);
    FTimer.start(10);
}

void TMessageBoxCloser::Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A box that was already answered may still exist for a moment; the visibility test and FLast
    // keep it from being recorded twice.
    if (!box || !box->isVisible() || box == FLast)
        return;
    // Set before WhileShown runs, because a callback that processes events lets the timer call
    // Poll again for the same box. As a QPointer it turns null when the box is destroyed, so a
    // later box at the same address still counts as new.
    FLast = box;
    FBoxes.append({box->windowTitle(), box->text(), box->icon(), box->parentWidget()});
    if (WhileShown)
        WhileShown(*box);
    // Null here means the callback destroyed the box, and the plain pointer must not be used any
    // more.
    if (FLast)
        box->done(QMessageBox::Ok);
}

// ---- pictures and paths -----------------------------------------------------------------------------

QString MakePicture(const QString& name, int width, int height) {
    const QString path = QDir(TempFolder()).filePath(name);
    FIBITMAP* dib = FreeImage_Allocate(width, height, 24);
    if (!dib)
        throw std::runtime_error("cannot allocate a picture");
    RGBQUAD colour{};
    colour.rgbRed = kPictureRed;
    colour.rgbGreen = kPictureGreen;
    colour.rgbBlue = kPictureBlue;
    FreeImage_FillBackground(dib, &colour, 0);
    const bool saved = FreeImage_Save(FIF_PNG, dib, path.toUtf8().constData(), 0) != 0;
    // Unloaded before the result is checked, so the bitmap is freed whether or not the save
    // worked.
    FreeImage_Unload(dib);
    if (!saved)
        throw std::runtime_error("cannot save " + Utf8(path));
    return path;
}

QString ThreadSanitizerOptions() {
#if defined(__SANITIZE_THREAD__)
    // The suppressions option takes a file name, not the rules themselves, so they go to a file
    // that the child reads at its start.
    const QString path = QDir(TempFolder()).filePath(QStringLiteral("tsan-suppressions.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(kThreadSanitizerSuppressions) < 0)
        throw std::runtime_error("cannot write " + Utf8(path));
    return QStringLiteral("%1 suppressions=%2").arg(QLatin1String(kThreadSanitizerOptions), path);
#else
    return {};
#endif
}

// On Unix, Qt takes this from TMPDIR. The fixed file names used here rely on each test process
// having a folder of its own.
QString TempFolder() {
    return QDir::tempPath();
}

// The length is passed on, so a null character inside the text does not cut it short.
std::string Utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace glance::test
