#include "FlowsHarness.h"

#include "devicelink/ProcessRunner.h"
#include "ui/MainWindow.h"

#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace zt3::testing {

namespace {
    const std::string ffmpeg = "/usr/bin/ffmpeg";

    std::string readAll(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }
}

Workbench::Workbench()
{
    const auto base = std::filesystem::temp_directory_path() / "zt3-flows-XXXXXX";
    std::string pattern = base.string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    // The workspace is the real lookup (the first generic data folder + "ZT3Tool") pointed
    // at this test's folder; the simulated gadget is the stand-in's own variable.
    ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
    ::setenv("ZT3_SIM_DIR", (folder_ / "gadget").c_str(), 1);

    controller_ = std::make_unique<AppDelegate>();
    controller_->chooseSourceFile = [this](QWidget*) {
        ++picks;
        return nextPick;
    };
    controller_->presentAlert = [this](QWidget*, const Alert& alert) {
        alerts.push_back(alert);
        return answer ? answer(alert) : 0;
    };
}

Workbench::~Workbench()
{
    // A job still running would queue its outcome to a controller that is gone, which the
    // flows must ignore; wait anyway so that no child outlives the folder.
    waitUntilIdle(120000);
    if (controller_->window)
        controller_->window->shouldClose = nullptr;
    controller_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string Workbench::python() const
{
    return "/usr/bin/python3";
}

std::string Workbench::script() const
{
    return (std::filesystem::path(ZT3_BINARY_DIR) / "share" / "zt3tool" / "vexa.py").string();
}

std::string Workbench::runTool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> all { "-B", script() };
    all.insert(all.end(), arguments.begin(), arguments.end());
    const auto result = runProcess(python(), all);
    if (result.status != 0)
        throw std::runtime_error("vexa.py failed: " + result.output);
    return result.output;
}

void Workbench::plug(const std::vector<std::string>& options)
{
    std::vector<std::string> arguments { "sim", "plug" };
    arguments.insert(arguments.end(), options.begin(), options.end());
    runTool(arguments);
    plugged_ = true;
}

void Workbench::unplug()
{
    runTool({ "sim", "unplug" });
    plugged_ = false;
}

std::string Workbench::deviceReport()
{
    return runTool({ "info-json" });
}

std::string Workbench::flashAnimation()
{
    return readAll(folder_ / "gadget" / "flash.bin").substr(0, 921'600);
}

void Workbench::launch()
{
    controller_->applicationDidFinishLaunching();
    if (plugged_) {
        ASSERT_TRUE(QTest::qWaitFor([this] { return controller_->device.has_value(); }, 20000));
    }
}

bool Workbench::waitUntilIdle(int milliseconds)
{
    return QTest::qWaitFor([this] { return !controller_->busy; }, milliseconds);
}

void Workbench::convert(const std::filesystem::path& source)
{
    nextPick = source;
    controller_->chooseGIF(nullptr);
    ASSERT_TRUE(waitUntilIdle());
}

std::vector<std::filesystem::path> Workbench::filesIn(const std::filesystem::path& folder) const
{
    std::vector<std::filesystem::path> files;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
        files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
}

std::filesystem::path Workbench::makeQuarterPicture(const std::string& name, bool animated)
{
    constexpr int width = 480;
    constexpr int height = 270;
    const auto ppm = folder_ / "quarters.ppm";
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << width << ' ' << height << "\n255\n";
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool right = x >= width / 2;
                const bool bottom = y >= height / 2;
                const unsigned char red = right == bottom ? 255 : 0;
                const unsigned char green = right ? 255 : 0;
                const unsigned char blue = bottom ? 255 : 0;
                const unsigned char pixel[3] { red, green, blue };
                out.write(reinterpret_cast<const char*>(pixel), 3);
            }
    }
    const auto target = folder_ / name;
    std::vector<std::string> arguments { "-hide_banner", "-loglevel", "error", "-y", "-loop", "1", "-framerate",
        "10", "-i", ppm.string() };
    if (animated) {
        arguments.insert(arguments.end(),
            { "-f", "lavfi", "-i", "color=black:s=24x24:r=10", "-filter_complex",
                "[0:v][1:v]overlay=x='228+mod(n*7\\,40)':y=123:shortest=1", "-frames:v", "50" });
    } else {
        arguments.insert(arguments.end(), { "-frames:v", "1" });
    }
    arguments.push_back(target.string());
    const auto result = runProcess(ffmpeg, arguments);
    if (result.status != 0)
        throw std::runtime_error("ffmpeg failed: " + result.output);
    return target;
}

std::filesystem::path Workbench::makeQuarterGIF(const std::string& name)
{
    return makeQuarterPicture(name, true);
}

std::filesystem::path Workbench::makeQuarterPNG(const std::string& name)
{
    return makeQuarterPicture(name, false);
}

std::filesystem::path Workbench::makeTextFile(const std::string& name, const std::string& content)
{
    const auto path = folder_ / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

QRgb pixelAt(QWidget* widget, double x, double y)
{
    const auto image = widget->grab().toImage();
    return image.pixel(static_cast<int>(image.width() * x), static_cast<int>(image.height() * y));
}

Colour colourOf(QRgb pixel)
{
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

} // namespace zt3::testing
