// The device tool stand-in, driven exactly as the application drives it: /usr/bin/python3
// running the built share/zt3tool/vexa.py through runProcess, with a simulated gadget in a
// folder of this test's own.

#include "devicelink/DeviceInfo.h"
#include "devicelink/DeviceTool.h"
#include "devicelink/DeviceWrite.h"
#include "devicelink/Discovery.h"
#include "support/TemporaryFolder.h"
#include "texts/Texts.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace zt3 {
namespace {
    namespace fs = std::filesystem;

    // Run directly, not through a shell, as the application runs the tool.
    constexpr const char* python = "/usr/bin/python3";
    // 3,600 pages of 256 bytes, the page size that the unplug test steps through.
    constexpr std::size_t imageSize = 921'600;
    constexpr std::size_t flashSize = 1 << 20;
    // layoutOffset plus layoutSize is 0xFFE00 + 512 = 0x100000 = flashSize, so the layout record
    // is the last 512 bytes of flash.
    constexpr std::size_t layoutOffset = 0xFFE00;
    constexpr std::size_t layoutSize = 512;

    // Reads the whole file as binary; a missing file gives an empty string.
    std::string readFile(const fs::path& path)
    {
        std::ifstream stream(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }

    void writeFile(const fs::path& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // A 921,600-byte image in which every page differs from every other.
    std::string patternImage(unsigned seed)
    {
        std::string image(imageSize, '\0');
        // The seed is mixed into the start state so that different seeds give different images.
        // Each step keeps the top byte of the 32-bit state, which wraps on overflow because it is
        // unsigned.
        std::uint32_t state = seed * 2654435761u + 1;
        for (auto& byte : image) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<char>(state >> 24);
        }
        return image;
    }

    // Each test gets its own temporary folder, holding images, backups and the simulated gadget
    // folder that ZT3_SIM_DIR points the tool to.
    class VexaTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            simulator = work / "gadget";
            // The tool finds its gadget through this variable; each test has its own.
            ASSERT_EQ(::setenv("ZT3_SIM_DIR", simulator.c_str(), 1), 0);
            script = deviceToolScriptPath().string();
            // The application makes the backups folder before a burn; the tool writes only the file.
            fs::create_directories(backup().parent_path());
        }
        // Later tests then start without the variable, and tests that change it during a run do
        // not need to restore it.
        void TearDown() override
        {
            ::unsetenv("ZT3_SIM_DIR");
        }

        ProcessResult tool(std::vector<std::string> arguments)
        {
            // python's -B keeps the run from writing bytecode files next to the script.
            arguments.insert(arguments.begin(), { "-B", script });
            return runProcess(python, arguments);
        }
        // Prepends the tool's sim command. A failure stops only this helper and is reported in the
        // test with the tool's output.
        void sim(std::vector<std::string> arguments)
        {
            arguments.insert(arguments.begin(), "sim");
            const auto result = tool(arguments);
            ASSERT_EQ(result.status, 0) << result.output;
        }
        // The output is decoded even if the status check fails; decode throws on a reason line, as
        // ReportWithoutAGadget shows.
        DeviceInfo report()
        {
            const auto result = runDeviceReport(python, script);
            EXPECT_EQ(result.status, 0) << result.output;
            return DeviceInfo::decode(result.output);
        }
        // The simulated serial node inside the gadget folder; it exists only while the gadget is
        // plugged in.
        std::string port() const { return (simulator / "ttyZT3").string(); }
        std::string flash() const { return readFile(simulator / "flash.bin"); }
        fs::path image(const std::string& name, const std::string& bytes)
        {
            writeFile(work / name, bytes);
            return work / name;
        }
        // The interval defaults to 100 ms; std::nullopt writes without one, after which the report
        // has no interval.
        ProcessResult write(const fs::path& imagePath, std::optional<std::int64_t> interval = 100,
            const ProgressCallback& onProgress = {})
        {
            return writeTo(imagePath, backup(), interval, onProgress, work);
        }
        ProcessResult writeTo(const fs::path& imagePath, const fs::path& backupPath, std::optional<std::int64_t> interval,
            const ProgressCallback& onProgress, const fs::path& workspace)
        {
            // Only the ProcessResult is kept here; VexaSilentFaults uses the whole result of
            // runAnimationWrite instead.
            return runAnimationWrite({ python, script, port(), imagePath, backupPath, interval, writeGuardPath(script),
                                         workspace, writeStallLimit, std::nullopt },
                onProgress)
                .result;
        }
        fs::path backup() const { return work / "backups" / "layout-backup.bin"; }

        // Declared before work, so it is constructed before work binds to its path.
        testing::TemporaryFolder temporary;
        const fs::path& work = temporary.path();
        fs::path simulator;
        std::string script;
    };

    // Returns an empty string when the text is all whitespace; for example, "  a b \n" gives "a
    // b".
    std::string trimmed(const std::string& text)
    {
        const auto first = text.find_first_not_of(" \t\r\n");
        const auto last = text.find_last_not_of(" \t\r\n");
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    }

    // Without ZT3_SIM_DIR the tool and the window meet in one folder, whatever the session
    // says about XDG_RUNTIME_DIR (unset under su, a terminal's own otherwise).
    TEST_F(VexaTest, TheToolsFolderIsTheWindowsWhateverTheRuntimeFolder)
    {
        ::unsetenv("ZT3_SIM_DIR");
        // Saved so the loop below can change the variable and it can be restored afterwards.
        const char* kept = std::getenv("XDG_RUNTIME_DIR");
        const std::optional<std::string> runtime = kept ? std::optional<std::string>(kept) : std::nullopt;
        // Once with XDG_RUNTIME_DIR unset, and once with it set to this test's folder.
        for (const std::optional<std::string>& session : { std::optional<std::string>(), std::optional(work.string()) }) {
            SCOPED_TRACE(session.value_or("XDG_RUNTIME_DIR unset"));
            if (session)
                ::setenv("XDG_RUNTIME_DIR", session->c_str(), 1);
            else
                ::unsetenv("XDG_RUNTIME_DIR");
            const auto expected = simulatedGadgetFolder();
            // Both sessions give the same folder in /tmp, named by the user id.
            EXPECT_EQ(expected, fs::path("/tmp") / ("zt3-sim-" + std::to_string(::getuid())));
            // Looking is all: the status makes no folder.
            const auto result = tool({ "sim", "status" });
            EXPECT_EQ(result.status, 0) << result.output;
            // Only the status output's first line is compared.
            EXPECT_EQ(result.output.substr(0, result.output.find('\n')), "folder: " + expected.string());
        }
        // Restores the saved value so that later tests see the session's own.
        if (runtime)
            ::setenv("XDG_RUNTIME_DIR", runtime->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

    // The default folder is in the shared /tmp: one that another user made there, or a link
    // put in its place, is nobody's gadget to this user: every command refuses it.
    TEST_F(VexaTest, AFolderThatIsNotTheUsersOwnIsRefused)
    {
        // Plugging first makes the node that must survive the refused unplug checked at the end.
        sim({ "plug" });
        const auto elsewhere = work / "elsewhere";
        fs::create_directories(elsewhere);
        std::vector<std::pair<std::string, fs::path>> cases { { "a link", work / "linked" } };
        // A link to the real gadget folder, which the tool must refuse to follow.
        fs::create_directory_symlink(simulator, cases[0].second);
        if (::geteuid() == 0) {
            // Only root can give a folder away; elsewhere this case is left out.
            cases.emplace_back("another user's folder", simulator);
            // 65534 is used only as an owner id that differs from root's.
            ASSERT_EQ(::chown(simulator.c_str(), 65534, 65534), 0);
        }
        for (const auto& [name, folder] : cases) {
            SCOPED_TRACE(name);
            ASSERT_EQ(::setenv("ZT3_SIM_DIR", folder.c_str(), 1), 0);
            // Every command, including one that only reads, must exit 1 and give the same reason.
            for (const std::vector<std::string>& command : { std::vector<std::string> { "info-json" },
                     std::vector<std::string> { "sim", "status" }, std::vector<std::string> { "sim", "unplug" } }) {
                const auto result = tool(command);
                EXPECT_EQ(result.status, 1) << command.front() << ": " << result.output;
                EXPECT_NE(result.output.find("belongs to another user"), std::string::npos) << result.output;
            }
        }
        EXPECT_TRUE(fs::exists(simulator / "ttyZT3")) << "nothing was unplugged";
    }

    TEST_F(VexaTest, ReportWithoutAGadgetIsOneLineReasonAndStatus1)
    {
        // Checked once before any plug and once after a plug and unplug; both must report the same
        // way.
        for (bool everPlugged : { false, true }) {
            if (everPlugged) {
                sim({ "plug" });
                sim({ "unplug" });
            }
            const auto result = runDeviceReport(python, script);
            EXPECT_EQ(result.status, 1);
            const auto reason = trimmed(result.output);
            EXPECT_FALSE(reason.empty());
            // After trimming, the reason must be a single line, and it must not decode as a device
            // report.
            EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
            EXPECT_THROW(DeviceInfo::decode(result.output), std::exception);
        }
    }

    TEST_F(VexaTest, DefaultGadgetReportsASupportedZT3)
    {
        sim({ "plug" });
        const auto info = report();
        EXPECT_EQ(info.port, port());
        EXPECT_TRUE(fs::exists(info.port));
        EXPECT_EQ(info.width, 160);
        EXPECT_EQ(info.height, 80);
        EXPECT_EQ(info.controller, "ST7735S");
        EXPECT_TRUE(info.isSupportedScreen());
        EXPECT_FALSE(info.firmware.empty());
        EXPECT_GE(info.uid.size(), 12u);
        EXPECT_EQ(info.driver_sha256.size(), 64u);
        // A fresh gadget has no animation yet, so every animation field is empty.
        EXPECT_FALSE(info.animation_width || info.animation_height || info.animation_frames
            || info.animation_interval_ms || info.animation_layout_sha256);
        EXPECT_EQ(fs::file_size(simulator / "flash.bin"), flashSize);
    }

    TEST_F(VexaTest, PlugOptionsShapeTheReport)
    {
        // An empty controller makes the screen unsupported, and a UID with multibyte characters
        // must come back byte for byte.
        sim({ "plug", "--width", "240", "--height", "135", "--controller", "", "--firmware", "9.9", "--uid",
            "甲乙丙丁戊己庚辛壬癸子丑寅卯🙂" });
        auto info = report();
        EXPECT_EQ(info.width, 240);
        EXPECT_EQ(info.height, 135);
        EXPECT_EQ(info.controller, "");
        EXPECT_EQ(info.firmware, "9.9");
        EXPECT_EQ(info.uid, "甲乙丙丁戊己庚辛壬癸子丑寅卯🙂");
        EXPECT_FALSE(info.isSupportedScreen());
        const auto firstDigest = info.driver_sha256;

        // Only the controller is given here; the width comes back as 160, so options not given
        // take defaults rather than the previous plug's values.
        sim({ "plug", "--controller", "ST7789V" });
        info = report();
        EXPECT_EQ(info.controller, "ST7789V");
        EXPECT_EQ(info.width, 160);
        // The driver digest depends on the controller.
        EXPECT_NE(info.driver_sha256, firstDigest);
    }

    TEST_F(VexaTest, WriteLeavesExactlyTheImageInFlashAndRecordsTheLayout)
    {
        sim({ "plug" });
        const auto before = flash();
        const auto bytes = patternImage(1);
        std::vector<double> seen;
        const auto result = write(image("animation.bin", bytes), 100, [&](double percent) { seen.push_back(percent); });
        ASSERT_EQ(result.status, 0) << result.output;

        const auto after = flash();
        ASSERT_EQ(after.size(), flashSize);
        // The first imageSize bytes of flash must equal the image.
        EXPECT_TRUE(after.compare(0, imageSize, bytes) == 0) << "pages 0-3599 differ from the image";
        // The bytes between the end of the image and the layout record must be the same as before
        // the write.
        EXPECT_EQ(after.substr(imageSize, layoutOffset - imageSize), before.substr(imageSize, layoutOffset - imageSize))
            << "flash outside the animation and the layout record changed";
        EXPECT_EQ(lastProgressPercent(result.output), 100);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), 100);
        // Progress values passed to the callback never go down and end at 100.
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));

        // The backup holds the erased layout record of a fresh gadget.
        EXPECT_EQ(readFile(backup()), before.substr(layoutOffset, layoutSize));

        const auto info = report();
        EXPECT_EQ(info.animation_width, 160);
        EXPECT_EQ(info.animation_height, 80);
        EXPECT_EQ(info.animation_frames, 36);
        EXPECT_EQ(info.animation_interval_ms, 100);
        ASSERT_TRUE(info.animation_layout_sha256);
        EXPECT_EQ(info.animation_layout_sha256->size(), 64u);
        const auto line = deviceDetailLine(info).toStdString();
        // The detail line built from the report must contain the same size, frame count and
        // interval.
        EXPECT_NE(line.find("动画 160×80/36帧/100ms"), std::string::npos) << line;
    }

    TEST_F(VexaTest, SecondWriteBacksUpTheFirstLayoutAndKeepsAcrossReplug)
    {
        sim({ "plug" });
        // The first write fills the layout record that the second write must then back up.
        ASSERT_EQ(write(image("first.bin", patternImage(1)), 100).status, 0);
        const auto firstRecord = flash().substr(layoutOffset, layoutSize);

        const auto second = patternImage(2);
        // Written without an interval, which the report after the replug must show.
        const auto result = write(image("second.bin", second), std::nullopt);
        ASSERT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(readFile(backup()), firstRecord);
        EXPECT_TRUE(flash().compare(0, imageSize, second) == 0);

        sim({ "unplug" });
        sim({ "plug" });
        const auto info = report();
        EXPECT_EQ(info.animation_frames, 36);
        EXPECT_FALSE(info.animation_interval_ms) << "written without an interval";
        EXPECT_TRUE(flash().compare(0, imageSize, second) == 0);
    }

    // animationWriteArguments includes --no-verify; removing it makes the tool read the pages
    // back, and the interval of 40 must still be recorded.
    TEST_F(VexaTest, WriteWithReadBackAndWithoutNoVerify)
    {
        sim({ "plug" });
        const auto bytes = patternImage(3);
        auto arguments = animationWriteArguments(script, port(), image("a.bin", bytes).string(), backup().string(), 40);
        std::erase(arguments, "--no-verify");
        const auto result = runProcess(python, arguments);
        ASSERT_EQ(result.status, 0) << result.output;
        EXPECT_TRUE(flash().compare(0, imageSize, bytes) == 0);
        EXPECT_EQ(report().animation_interval_ms, 40);
    }

    // A gadget whose write goes wrong without the pages saying so: only a read-back (a write
    // without --no-verify) finds out, and the tool then fails after its 100 %.
    struct SilentFault {
        const char* name;
        const char* fault; // "sim plug --fault", or nothing
        WriteCheck check;
        std::optional<WriteFailureKind> kind; // nothing: the write succeeds
        const char* says; // in the tool's output
        bool stored; // the flash holds the image, and the report its animation
    };

    void PrintTo(const SilentFault& value, std::ostream* out) { *out << value.name; }

    // Reuses the fixture's helpers with one SilentFault per test.
    class VexaSilentFaults : public VexaTest, public ::testing::WithParamInterface<SilentFault> { };

    TEST_P(VexaSilentFaults, AreFoundByTheReadBackOnly)
    {
        const auto& c = GetParam();
        if (c.fault)
            sim({ "plug", "--fault", c.fault });
        else
            sim({ "plug" });
        const auto erased = flash();
        const auto bytes = patternImage(11);
        // The check field, given last, picks between a fast write and a read-back.
        const AnimationWrite run { python, script, port(), image("a.bin", bytes), backup(), 100, writeGuardPath(script),
            work, writeStallLimit, std::nullopt, c.check };
        const auto end = runAnimationWrite(run, {});
        // Every case, failing or not, reaches 100 % before any read-back.
        EXPECT_EQ(end.highestPercent, 100) << end.result.output;
        EXPECT_NE(end.result.output.find(c.says), std::string::npos) << end.result.output;
        const auto outcome = judgeWrite(end);
        if (c.kind) {
            ASSERT_FALSE(outcome.succeeded());
            EXPECT_EQ(outcome.failure->kind, *c.kind);
            // A failed read-back leaves the gadget's state unknown, since the pages may hold
            // anything.
            EXPECT_EQ(outcome.failure->gadget(), GadgetState::unknown);
        } else {
            EXPECT_TRUE(outcome.succeeded()) << end.result.output;
        }
        EXPECT_EQ(flash().compare(0, imageSize, bytes) == 0, c.stored);
        const auto info = report();
        const std::string fault = c.fault ? c.fault : "";
        // A bad page leaves the layout record written: the report cannot tell.
        EXPECT_EQ(info.animation_frames.has_value(), c.stored || fault == "bad-page");
        // With writes-nothing, the flash must be byte for byte what it was after the plug.
        if (fault == "writes-nothing") {
            EXPECT_TRUE(flash() == erased) << "a page was written";
        }
    }

    // With a fast check, both faults count as successes even though the image is not stored; only
    // the read-back cases give readBackFailed.
    INSTANTIATE_TEST_SUITE_P(VexaTest, VexaSilentFaults,
        ::testing::Values(
            SilentFault { "FastWrite", nullptr, WriteCheck::fast, std::nullopt, "Animation written", true },
            SilentFault { "ReadBack", nullptr, WriteCheck::readBack, std::nullopt, "Verified 3600 pages", true },
            SilentFault { "WritesNothingFast", "writes-nothing", WriteCheck::fast, std::nullopt,
                "Programming animation: 100%", false },
            SilentFault { "WritesNothingReadBack", "writes-nothing", WriteCheck::readBack,
                WriteFailureKind::readBackFailed, "verification failed: page 0 ", false },
            SilentFault { "BadPageFast", "bad-page", WriteCheck::fast, std::nullopt, "Animation written", false },
            SilentFault { "BadPageReadBack", "bad-page", WriteCheck::readBack, WriteFailureKind::readBackFailed,
                "verification failed: page 1800 ", false }),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(VexaTest, RefusedWritesLeaveFlashAndBackupUntouched)
    {
        sim({ "plug" });
        // A first write leaves a layout record, so any backup the tool made afterwards would not
        // be empty.
        ASSERT_EQ(write(image("first.bin", patternImage(1)), 100).status, 0);
        // Removed so that any new backup file shows the tool got as far as backing up.
        fs::remove(backup());
        const auto good = image("good.bin", patternImage(4)).string();
        const auto base = animationWriteArguments(script, port(), good, backup().string(), 100);
        // Replaces every argument that equals from, then returns the new list.
        auto replaced = [&](const std::string& from, const std::string& to) {
            auto arguments = base;
            std::replace(arguments.begin(), arguments.end(), from, to);
            return arguments;
        };
        // Erases every argument that equals option.
        auto without = [&](const std::string& option) {
            auto arguments = base;
            std::erase(arguments, option);
            return arguments;
        };
        struct Case {
            const char* name;
            std::vector<std::string> arguments;
        };
        const std::vector<Case> cases {
            { "other_port", replaced(port(), (work / "ttyOther").string()) },
            { "relative_other_port", replaced(port(), "ttyZT3") },
            { "unknown_layout", replaced("st7735-096", "st7735-114") },
            { "image_one_byte_short", replaced(good, image("short.bin", patternImage(4).substr(1)).string()) },
            { "image_one_byte_long", replaced(good, image("long.bin", patternImage(4) + "x").string()) },
            { "image_empty", replaced(good, image("empty.bin", "").string()) },
            { "image_missing", replaced(good, (work / "missing.bin").string()) },
            { "image_is_a_folder", replaced(good, work.string()) },
            { "interval_zero", replaced("100", "0") },
            { "interval_negative", replaced("100", "-5") },
            { "interval_not_a_number", replaced("100", "fast") },
            { "unknown_option", replaced("--no-verify", "--no-verfy") },
            { "abbreviated_option", replaced("--layout-backup", "--layout-b") },
            { "without_port", [&] {
                 // Both the option and its value are removed.
                 auto arguments = without("--port");
                 std::erase(arguments, port());
                 return arguments;
             }() },
        };
        // Taken after the first write; every refused run must leave flash exactly like this.
        const auto before = flash();
        for (const auto& c : cases) {
            const auto result = runProcess(python, c.arguments);
            EXPECT_NE(result.status, 0) << c.name;
            EXPECT_FALSE(trimmed(result.output).empty()) << c.name;
            // No progress in the output shows the tool refused before it wrote a page.
            EXPECT_FALSE(lastProgressPercent(result.output)) << c.name << ": " << result.output;
            EXPECT_TRUE(flash() == before) << c.name;
            EXPECT_FALSE(fs::exists(backup())) << c.name;
        }

        sim({ "unplug" });
        // Arguments that are otherwise good must also be refused once the gadget is unplugged.
        const auto result = runProcess(python, base);
        EXPECT_NE(result.status, 0) << "unplugged";
        EXPECT_TRUE(flash() == before) << "unplugged";
        EXPECT_FALSE(fs::exists(backup())) << "unplugged";
    }

    TEST_F(VexaTest, WithoutYesItAsksAndGoesOnOnlyOnYes)
    {
        sim({ "plug" });
        const auto bytes = patternImage(7);
        auto arguments = animationWriteArguments(script, port(), image("a.bin", bytes).string(), backup().string(), 100);
        // Without --yes, the tool asks for confirmation on standard input.
        std::erase(arguments, "--yes");
        // The shell execs "$@", so the interpreter must come first.
        arguments.insert(arguments.begin(), python);
        const auto before = flash();
        // An empty answer, no, and near misses of yes must all be refused with nothing written or
        // backed up.
        for (const std::string answer : { "", "no", "y es", "yess" }) {
            // The answer is fed on standard input; "$0" is the answer, "$@" the tool's command line.
            std::vector<std::string> shell { "-c", R"(printf '%s\n' "$0" | exec "$@")", answer };
            shell.insert(shell.end(), arguments.begin(), arguments.end());
            const auto result = runProcess("/bin/sh", shell);
            EXPECT_NE(result.status, 0) << '"' << answer << '"';
            EXPECT_TRUE(flash() == before) << '"' << answer << '"';
            EXPECT_FALSE(fs::exists(backup())) << '"' << answer << '"';
        }
        // Only the exact answer yes lets the write go ahead.
        std::vector<std::string> shell { "-c", R"(printf '%s\n' "$0" | exec "$@")", "yes" };
        shell.insert(shell.end(), arguments.begin(), arguments.end());
        const auto result = runProcess("/bin/sh", shell);
        ASSERT_EQ(result.status, 0) << result.output;
        EXPECT_TRUE(flash().compare(0, imageSize, bytes) == 0);
    }

    TEST_F(VexaTest, UnplugDuringASlowWriteStopsWhereItGot)
    {
        // 3,600 pages at 2 ms each would take over 7 seconds; the unplug comes at 10 %.
        sim({ "plug", "--page-delay-ms", "2" });
        const auto before = flash();
        const auto bytes = patternImage(5);
        std::promise<void> reachedTenPercent;
        std::atomic<bool> signalled = false;
        // Runs on its own thread and waits for the promise before unplugging the gadget.
        auto unplugger = std::async(std::launch::async, [&, started = reachedTenPercent.get_future()]() mutable {
            started.wait();
            return tool({ "sim", "unplug" });
        });
        // exchange makes sure set_value is called only once, since a second call on a std::promise
        // throws.
        const auto result = write(image("slow.bin", bytes), 100, [&](double percent) {
            if (percent >= 10 && !signalled.exchange(true))
                reachedTenPercent.set_value();
        });
        // If the write ended before reaching 10 %, the unplugger is released here so that get does
        // not wait forever.
        if (!signalled.exchange(true))
            reachedTenPercent.set_value();
        EXPECT_EQ(unplugger.get().status, 0);

        EXPECT_NE(result.status, 0) << result.output;
        EXPECT_NE(result.output.find("unplugged"), std::string::npos) << result.output;
        const auto last = lastProgressPercent(result.output);
        ASSERT_TRUE(last);
        EXPECT_GE(*last, 10);
        EXPECT_LT(*last, 100);

        // The pages before the unplug hold the new image, the rest the old content, and the
        // layout record was not touched.
        const auto after = flash();
        std::size_t written = 0;
        // Counts the 256-byte pages from the start that match the image; the first mismatch marks
        // where the write stopped.
        while (written < imageSize && after.compare(written, 256, bytes, written, 256) == 0)
            written += 256;
        EXPECT_GE(written, imageSize / 10);
        EXPECT_LT(written, imageSize);
        EXPECT_EQ(after.substr(written), before.substr(written));
        // After the unplug, the report must fail as it does without a gadget.
        EXPECT_EQ(runDeviceReport(python, script).status, 1) << "still reported after the unplug";
    }

    TEST_F(VexaTest, SecondWriterIsRefusedWhileOneRuns)
    {
        sim({ "plug", "--page-delay-ms", "2" });
        std::promise<void> firstRunning;
        std::atomic<bool> signalled = false;
        // The first write runs on another thread and releases the test once it reports at least 1
        // %.
        auto first = std::async(std::launch::async, [&] {
            auto result = write(image("first.bin", patternImage(8)), 100, [&](double percent) {
                if (percent >= 1 && !signalled.exchange(true))
                    firstRunning.set_value();
            });
            // If the write ended before reporting, the promise is still set so the test does not
            // wait forever.
            if (!signalled.exchange(true)) // ended before reporting: do not leave the test waiting
                firstRunning.set_value();
            return result;
        });
        firstRunning.get_future().wait();
        // A workspace of its own: the gadget's lock, not our record of the first write, refuses it.
        const auto second = writeTo(image("second.bin", patternImage(9)), work / "backups" / "second-backup.bin", 100, {},
            work / "second-workspace");
        // Unplugging ends the slow first write, so first.get returns without waiting for all its
        // pages.
        sim({ "unplug" });
        first.get();
        EXPECT_NE(second.status, 0);
        EXPECT_NE(second.output.find("busy"), std::string::npos) << second.output;
        // Refused before writing: no progress is reported and no backup is made.
        EXPECT_FALSE(lastProgressPercent(second.output));
        EXPECT_FALSE(fs::exists(work / "backups" / "second-backup.bin"));
    }

    TEST_F(VexaTest, StatusNamesThePortOnlyWhilePluggedIn)
    {
        sim({ "plug" });
        auto status = tool({ "sim", "status" });
        EXPECT_EQ(status.status, 0);
        EXPECT_NE(status.output.find("port: " + port()), std::string::npos) << status.output;
        sim({ "unplug" });
        EXPECT_FALSE(fs::exists(port()));
        status = tool({ "sim", "status" });
        EXPECT_EQ(status.status, 0);
        EXPECT_EQ(status.output.find("port: " + port()), std::string::npos) << status.output;
        // While unplugged, status still exits 0, names no port and says the gadget is unplugged.
        EXPECT_NE(status.output.find("unplugged"), std::string::npos) << status.output;
    }

    TEST_F(VexaTest, GadgetThatStopsConfirmingFailsHalfway)
    {
        // The gadget stops confirming at 50 %, so only the first half of the image reaches flash.
        sim({ "plug", "--fail-at-percent", "50" });
        const auto before = flash();
        const auto bytes = patternImage(6);
        const auto result = write(image("half.bin", bytes));
        EXPECT_NE(result.status, 0) << result.output;
        EXPECT_EQ(lastProgressPercent(result.output), 50) << result.output;
        const auto after = flash();
        EXPECT_TRUE(after.compare(0, imageSize / 2, bytes, 0, imageSize / 2) == 0);
        EXPECT_EQ(after.substr(imageSize / 2), before.substr(imageSize / 2));
        // A failed write must leave no layout record, so the report shows no animation.
        EXPECT_FALSE(report().animation_frames) << "no layout record after a failed write";
    }

} // namespace
} // namespace zt3
