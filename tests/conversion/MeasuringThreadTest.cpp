// Measuring a source makes every Qt object on the thread that measures. Qt ties an
// object, and the image plugins loaded for it, to the thread that made it; those of a
// thread that ended unknown to Qt are freed twice at exit, which aborts the program after
// its work is done. A thread our own code starts (std::thread) is such a thread.
#include "MediaFixtures.h"

#include "conversion/MeasuredSource.h"

#include <QObject>

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

// Qt's table of hooks for tools that follow objects (QtCore's qhooks_p.h); the entry at
// addObjectHook is called with every QObject made.
extern Q_CORE_EXPORT quintptr qtHookData[];

namespace zt3 {
namespace {

    using namespace test;

    constexpr int addObjectHook = 3;

    std::mutex threadsLock;
    std::set<std::thread::id> threadsThatMadeObjects;

    void recordThread(QObject*)
    {
        const std::lock_guard guard(threadsLock);
        threadsThatMadeObjects.insert(std::this_thread::get_id());
    }

    // Records, while it lives, the threads on which QObjects are made.
    class ObjectThreads {
    public:
        ObjectThreads()
            : previous_(qtHookData[addObjectHook])
        {
            qtHookData[addObjectHook] = reinterpret_cast<quintptr>(&recordThread);
        }
        ~ObjectThreads() { qtHookData[addObjectHook] = previous_; }
        ObjectThreads(const ObjectThreads&) = delete;
        ObjectThreads& operator=(const ObjectThreads&) = delete;

        std::set<std::thread::id> seen() const
        {
            const std::lock_guard guard(threadsLock);
            return threadsThatMadeObjects;
        }

    private:
        quintptr previous_;
    };

    TEST(MeasuringThread, QtObjectsAreMadeOnlyOnTheMeasuringThread)
    {
        TempFolder folder;
        writeFile(folder / "grey.png", greyPngWithText(40, 20));
        writeFile(folder / "pages.tif", multiPageTiffBytes({ { 6, 4 }, { 3, 3 } }));
        const auto colours = [](int x, int y) { return RGB { static_cast<unsigned char>(x * 8), static_cast<unsigned char>(y * 8), 90 }; };
        for (const char* name : { "photo.jpg", "picture.webp", "picture.bmp" })
            convertPicture(32, 16, colours, folder / name);
        writeFile(folder / "clip.gif", gifBytes(8, 4, { { 248, 0, 0 }, { 0, 0, 248 } }, { { 0, 5 }, { 1, 5 } }));

        const ObjectThreads threads;
        for (const char* name : { "grey.png", "pages.tif", "photo.jpg", "picture.webp", "picture.bmp", "clip.gif" }) {
            SCOPED_TRACE(name);
            const MeasuredSource source(folder / name);
            EXPECT_GT(source.media().info.size.width, 0);
        }
        const auto seen = threads.seen();
        // Qt's readers of TIFF, WebP and BMP made objects, and made them here.
        EXPECT_EQ(seen, (std::set<std::thread::id> { std::this_thread::get_id() }));
    }

} // namespace
} // namespace zt3
