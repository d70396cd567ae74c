#include "FlowsHarness.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "core/ProcessRunner.h"
#include "devicelink/Discovery.h"

#include <QImage>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace zt3::testing {

namespace {
    // The tools are run from these fixed absolute paths, so ffmpeg and python3 must be installed
    // there.
    const std::string ffmpeg = "/usr/bin/ffmpeg";
    const std::string python = "/usr/bin/python3";
}

void FlowTest::SetUp()
{
    // XDG_DATA_HOME points into the test folder, so workspace() (folder/data/ZT3Tool) is where the
    // controller's own lookup lands.
    ControllerTest::SetUp();
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    // The gadget's port appears in its own folder, not in /dev: watched instead, so that a
    // gadget plugged again is looked for at once rather than by the slow fallback.
    setup.serialNodeFolder = folder / "sim";
    restart();
}

// The idle wait is an EXPECT, not an ASSERT, so the base TearDown still runs even after a time-out
// of up to 120 s.
void FlowTest::TearDown()
{
    // No child may outlive the folder.
    EXPECT_TRUE(waitUntilIdle());
    ControllerTest::TearDown();
}

std::string FlowTest::runTool(const std::vector<std::string>& arguments)
{
    // -B stops python3 from writing bytecode files beside the built tool. A nonzero exit throws
    // with the tool's output; on success that output is returned.
    std::vector<std::string> all { "-B", (std::filesystem::path(ZT3_BINARY_DIR) / "share/zt3tool/vexa.py").string() };
    all.insert(all.end(), arguments.begin(), arguments.end());
    const auto result = runProcess(python, all);
    if (result.status != 0)
        throw std::runtime_error("vexa.py failed: " + result.output);
    return result.output;
}

void FlowTest::plug(const QStringList& options)
{
    simulate(QStringList { QStringLiteral("plug") } + options);
    plugged = true;
}

void FlowTest::unplug()
{
    simulate({ QStringLiteral("unplug") });
    plugged = false;
}

std::string FlowTest::deviceReport()
{
    return runTool({ "info-json" });
}

void FlowTest::useStandInTool(const std::string& body)
{
    // The real resource folder is read before resourceFolder is replaced at the end. It supplies
    // both the write guard to copy and the path that run_real() execs.
    const auto real = resourceDirectory();
    const auto tools = folder / "stand-in-tools";
    std::filesystem::create_directories(tools);
    std::filesystem::copy_file(real / "write-guard.py", tools / "write-guard.py",
        std::filesystem::copy_options::overwrite_existing);
    // The prologue comes first and `body` follows it at module level, so the body can call
    // run_real() or use `here` and `real`.
    std::ofstream(tools / "vexa.py") << "import json, os, signal, subprocess, sys, time\n"
                                        "here = os.path.dirname(os.path.abspath(__file__))\n"
                                        "real = '"
                                     << (real / "vexa.py").string()
                                     << "'\n"
                                        "def run_real(): os.execv(sys.executable, [sys.executable, '-B', real] + sys.argv[1:])\n"
                                     << body;
    resourceFolder = [tools] { return tools; };
}

std::vector<QMessageBox*> visibleNotices(Workbench& workbench)
{
    std::vector<QMessageBox*> notices;
    for (auto* box : workbench.window()->findChildren<QMessageBox*>())
        if (box->isVisible())
            notices.push_back(box);
    return notices;
}

std::string FlowTest::flashAnimation()
{
    std::ifstream flash(folder / "sim" / "flash.bin", std::ios::binary);
    // The buffer is always exactly 921,600 bytes. A short or missing flash.bin leaves the unread
    // tail as zero bytes.
    std::string bytes(921'600, '\0');
    flash.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void FlowTest::launch()
{
    controller->start();
    if (plugged) {
        // The wait of up to 20 s happens only after plug() or prepare(). An unplugged launch
        // returns at once.
        ASSERT_TRUE(waitFor([this] { return controller->state().device.has_value(); }, 20000));
    }
}

void FlowTest::prepare(const QStringList& options)
{
    plug(QStringList { QStringLiteral("--uid"), QString::fromStdString(uid) } + options);
    launch();
    convert(makeQuarterGIF());
}

bool FlowTest::waitUntilIdle(int milliseconds)
{
    return waitFor([this] { return !controller->state().busy; }, milliseconds);
}

bool FlowTest::waitUntilFramed(int milliseconds)
{
    return waitFor([this] { return controller->state().framingSettled; }, milliseconds);
}

void FlowTest::convert(const std::filesystem::path& source)
{
    // nextPick is the answer the file dialog gives when choosePicture asks. An ASSERT failure here
    // returns only from convert, and the calling test carries on.
    nextPick = source;
    controller->choosePicture();
    ASSERT_TRUE(waitUntilIdle());
}

std::vector<std::filesystem::path> FlowTest::filesIn(const std::filesystem::path& folder) const
{
    std::vector<std::filesystem::path> files;
    // With the error_code overload, a missing folder yields an empty list instead of throwing.
    // Names are sorted so that two listings compare equal whatever the directory order.
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
        files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
}

std::filesystem::path FlowTest::makeQuarterPicture(const std::string& name, bool animated)
{
    constexpr int width = 480;
    constexpr int height = 270;
    // The picture is first written as a binary PPM (P6 header, then 3 bytes per pixel) and
    // converted by ffmpeg.
    const auto ppm = folder / "quarters.ppm";
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << width << ' ' << height << "\n255\n";
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Channels per quarter: top left has right == bottom, giving (255,0,0) red; top
                // right gives (0,255,0) green; bottom left gives (0,0,255) blue; bottom right
                // gives (255,255,255) white.
                const bool right = x >= width / 2;
                const bool bottom = y >= height / 2;
                const unsigned char pixel[3] { static_cast<unsigned char>(right == bottom ? 255 : 0),
                    static_cast<unsigned char>(right ? 255 : 0), static_cast<unsigned char>(bottom ? 255 : 0) };
                out.write(reinterpret_cast<const char*>(pixel), 3);
            }
    }
    const auto target = folder / name;
    // -loop 1 with -framerate 10 repeats the still as an endless 10-per-second input, so the
    // output length comes from -frames:v.
    std::vector<std::string> arguments { "-hide_banner", "-loglevel", "error", "-y", "-loop", "1", "-framerate",
        "10", "-i", ppm.string() };
    if (animated) {
        // A 24×24 black square sits at y=123, which is (270−24)/2, and x=228+(7n mod 40). For
        // example frame 0 is at x=228 and frame 6 at x=230. The backslash escapes the comma inside
        // the filter, and 50 frames make 5 s.
        arguments.insert(arguments.end(),
            { "-f", "lavfi", "-i", "color=black:s=24x24:r=10", "-filter_complex",
                "[0:v][1:v]overlay=x='228+mod(n*7\\,40)':y=123:shortest=1", "-frames:v", "50" });
    } else {
        arguments.insert(arguments.end(), { "-frames:v", "1" });
    }
    arguments.push_back(target.string());
    // ffmpeg picks the output format from the target's extension, so `name` decides between GIF
    // and PNG.
    const auto result = runProcess(ffmpeg, arguments);
    if (result.status != 0)
        throw std::runtime_error("ffmpeg failed: " + result.output);
    return target;
}

std::filesystem::path FlowTest::makeQuarterGIF(const std::string& name)
{
    return makeQuarterPicture(name, true);
}

std::filesystem::path FlowTest::makeQuarterPNG(const std::string& name)
{
    return makeQuarterPicture(name, false);
}

std::filesystem::path FlowTest::makeTextFile(const std::string& name, const std::string& content)
{
    const auto path = folder / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

QRgb pixelAt(const QImage& picture, double x, double y)
{
    // Fractions are scaled and truncated: x=0.97 on a 160-wide picture reads column 155.
    return picture.pixel(static_cast<int>(picture.width() * x), static_cast<int>(picture.height() * y));
}

Colour colourOf(QRgb pixel)
{
    // A channel counts as high above 200 and low below 60. A blend such as (128,0,128) from smooth
    // scaling is therefore Colour::other.
    const auto high = [](int channel) { return channel > 200; };
    const auto low = [](int channel) { return channel < 60; };
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    if (high(r) && low(g) && low(b))
        return Colour::red;
    if (low(r) && high(g) && low(b))
        return Colour::green;
    if (low(r) && low(g) && high(b))
        return Colour::blue;
    if (high(r) && high(g) && high(b))
        return Colour::white;
    return Colour::other;
}

namespace {
    // Each event gets its own QMimeData, owned here, which lives only while that one event is
    // sent.
    std::unique_ptr<QMimeData> dragged(const QList<QUrl>& urls)
    {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(urls);
        return data;
    }

    bool drop(QWidget* window, const QMimeData* data)
    {
        QDropEvent drop(QPointF(window->rect().center()), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        return drop.isAccepted();
    }
}

std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // The whole file is read byte for byte. A missing file gives an empty string.
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

QUrl fileUrl(const std::filesystem::path& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

bool dragOver(QWidget* window, const QList<QUrl>& urls)
{
    const auto data = dragged(urls);
    QDragEnterEvent enter(window->rect().center(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    return enter.isAccepted();
}

bool dropOnWindow(QWidget* window, const QList<QUrl>& urls)
{
    // The drop is sent only when the enter was accepted.
    return dragOver(window, urls) && drop(window, dragged(urls).get());
}

bool dropAfterEarlierEnter(QWidget* window, const QList<QUrl>& urls)
{
    // No enter event is sent first, so the window is judged as if it had taken the drag before it
    // turned busy.
    return drop(window, dragged(urls).get());
}

qsizetype conversionsStarted(const QStringList& lines)
{
    // filter keeps each line that contains the phrase anywhere, so each such line counts once.
    return lines.filter(QStringLiteral("开始解析 ")).size();
}

} // namespace zt3::testing
