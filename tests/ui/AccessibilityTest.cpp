// What a screen reader is given: the orientation pop-up as a named combo box whose open
// panel is a list of choices it can press, and the preview as a described picture; and
// what it is told as they change.
#include "PopUpFixture.h"
#include "support/AccessibleEventSpy.h"
#include "texts/Texts.h"
#include "ui/Announcement.h"
#include "ui/PreviewImageView.h"
#include "ui/ThemedButton.h"

#include <QAccessibleActionInterface>

#include <gtest/gtest.h>

using namespace zt3;
using namespace zt3::test;
using zt3::testing::AccessibleEventSpy;

namespace {

// The pop-up's four items in index order, with index 0 current when nothing else is set. Tests
// compare names and values against these.
const QStringList choices { QStringLiteral("不补偿（原始数据）"), QStringLiteral("旋转 180°"),
    QStringLiteral("左右镜像"), QStringLiteral("上下镜像") };

class PopUpAccessibility : public PopUpFixture {
protected:
    // The spy must report itself active, or no accessibility events would reach it. The name is
    // set before the interface is fetched, so every test reads it.
    void SetUp() override
    {
        PopUpFixture::SetUp();
        ASSERT_TRUE(AccessibleEventSpy::active());
        popUp->setAccessibleName(QStringLiteral("屏幕方向补偿"));
        accessible = QAccessible::queryAccessibleInterface(popUp);
        ASSERT_NE(accessible, nullptr);
    }

    // The accessible list of the open panel, or null.
    QAccessibleInterface* list() const { return accessible->childCount() == 1 ? accessible->child(0) : nullptr; }

    // The spy is built with the fixture, before SetUp opens anything, and records from then on.
    // Tests clear it just before the step whose events they count.
    AccessibleEventSpy spy;
    QAccessibleInterface* accessible = nullptr;
};

// Closed, the combo box has no children; it reports that it has a pop-up and is collapsed.
TEST_F(PopUpAccessibility, ClosedItIsANamedComboBoxWithItsChoiceAsValue)
{
    EXPECT_EQ(accessible->role(), QAccessible::ComboBox);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("屏幕方向补偿"));
    EXPECT_EQ(accessible->text(QAccessible::Value), choices[0]);
    EXPECT_EQ(accessible->childCount(), 0);
    EXPECT_TRUE(accessible->state().hasPopup);
    EXPECT_TRUE(accessible->state().collapsed);
    EXPECT_FALSE(accessible->state().expanded);
}

TEST_F(PopUpAccessibility, OpenPanelIsAListOfChoicesThatFollowsTheHighlight)
{
    // The spy is cleared after choosing index 1, so only the events of opening are counted below.
    popUp->setCurrentIndex(1);
    spy.clear();
    openWithKey(Qt::Key_Space);
    ChoicePanel* panel = openPanel();
    EXPECT_TRUE(accessible->state().expanded);
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(list()->role(), QAccessible::List);
    EXPECT_EQ(list()->text(QAccessible::Name), QStringLiteral("屏幕方向补偿"));
    // The list's parent is the pop-up itself, while each item's parent is the panel widget.
    EXPECT_EQ(list()->parent()->object(), popUp);
    EXPECT_EQ(accessible->indexOfChild(list()), 0);
    ASSERT_EQ(list()->childCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* item = list()->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->text(QAccessible::Name), choices[i]);
        EXPECT_EQ(item->parent()->object(), panel);
        EXPECT_TRUE(item->state().selectable);
        EXPECT_EQ(item->state().selected, i == 1);
        EXPECT_EQ(item->state().focused, i == 1);
        ASSERT_NE(item->actionInterface(), nullptr);
        EXPECT_TRUE(item->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }
    // Told: the pop-up expanded, a list opened, and the highlighted choice has the focus.
    EXPECT_EQ(spy.about(popUp, QAccessible::StateChanged).size(), 1u);
    EXPECT_EQ(spy.about(panel, QAccessible::PopupMenuStart).size(), 1u);
    // The focus event is raised on the row button for the current choice and carries that choice's
    // name.
    const auto focus = spy.about(panel->rows()[1], QAccessible::Focus);
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].name, choices[1]);

    // Down moves the focus event and the focused state to the next row, and takes the focused
    // state off the old one.
    QTest::keyClick(panel, Qt::Key_Down);
    const auto moved = spy.about(panel->rows()[2], QAccessible::Focus);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].name, choices[2]);
    EXPECT_TRUE(list()->child(2)->state().focused);
    EXPECT_FALSE(list()->child(1)->state().focused);

    // Set-focus moves the highlight without choosing.
    list()->child(3)->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_EQ(panel->highlighted(), 3);
    EXPECT_EQ(openPanel(), panel);
    EXPECT_EQ(popUp->currentIndex(), 1);
    EXPECT_EQ(activated->count(), 0);
}

// Return opens the panel here; the spy is cleared after opening, so only the events of pressing
// are counted.
TEST_F(PopUpAccessibility, PressingAChoiceChoosesItAndClosesTheList)
{
    openWithKey(Qt::Key_Return);
    ChoicePanel* panel = openPanel();
    spy.clear();
    list()->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());

    EXPECT_EQ(popUp->currentIndex(), 2);
    ASSERT_EQ(activated->count(), 1);
    EXPECT_EQ(activated->at(0).at(0).toInt(), 2);
    EXPECT_EQ(openPanel(), nullptr);
    EXPECT_EQ(accessible->childCount(), 0);
    EXPECT_EQ(accessible->text(QAccessible::Value), choices[2]);
    EXPECT_TRUE(accessible->state().collapsed);
    // Told: the list closed and the pop-up has a new value.
    EXPECT_EQ(spy.about(panel, QAccessible::PopupMenuEnd).size(), 1u);
    // More than one value change may be told; only the last must carry the new choice.
    const auto values = spy.about(popUp, QAccessible::ValueChanged);
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back().value, choices[2]);
}

TEST(PreviewAccessibility, APictureDescribedByWhatItShows)
{
    AccessibleEventSpy spy;
    ASSERT_TRUE(AccessibleEventSpy::active());
    // The second picture differs from the first in one corner pixel only, so the three-frame case
    // has frames that are not all equal.
    QImage picture(160, 80, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QImage other = picture;
    other.setPixel(159, 79, qRgb(255, 255, 255));

    PreviewImageView view;
    view.setAccessibleName(QStringLiteral("输出预览"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Graphic);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("输出预览"));
    // Before any frames are set, the description already names the 160 × 80 size. clearImage must
    // return to this same text.
    const QString empty = accessible->text(QAccessible::Description);
    EXPECT_TRUE(empty.contains(QStringLiteral("160 × 80"))) << empty.toStdString();

    // A still comes as the gadget's run of frames, each the same picture.
    const struct {
        const char* what;
        QList<QImage> frames;
        QString expected;
    } cases[] = {
        { "still copied to every frame", QList<QImage>(36, picture), QStringLiteral("转换结果：160 × 80，静态图片。") },
        { "animation", { picture, other, picture }, QStringLiteral("转换结果：160 × 80，3 帧动画，循环播放。") },
        { "one frame", { picture }, QStringLiteral("转换结果：160 × 80，静态图片。") },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        spy.clear();
        view.setFrames(entry.frames, std::chrono::milliseconds(100));
        ASSERT_TRUE(view.hasImage());
        EXPECT_EQ(accessible->text(QAccessible::Description), entry.expected);
        // Each setFrames with a new description raises exactly one DescriptionChanged.
        EXPECT_EQ(spy.about(&view, QAccessible::DescriptionChanged).size(), 1u);
    }
    view.clearImage();
    EXPECT_EQ(accessible->text(QAccessible::Description), empty);
}

// Each sentence, the same one again too, appears anew as a notification, which a screen
// reader reads out wherever the focus is; the notification never takes the focus.
TEST(AnnouncementAccessibility, EachSentenceAppearsAsANotification)
{
    AccessibleEventSpy spy;
    ASSERT_TRUE(AccessibleEventSpy::active());
    QWidget window;
    auto* announcement = new Announcement(&window);
    window.show();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(announcement);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Notification);
    // Showing the window with the announcement inside raises no ObjectShow for it; only announce
    // does.
    EXPECT_TRUE(spy.about(announcement, QAccessible::ObjectShow).empty()) << "shown with its window";

    const QStringList sentences { QStringLiteral("素材转换完成，尚未写入"), QStringLiteral("烧写完成。"),
        QStringLiteral("烧写完成。") };
    for (const QString& sentence : sentences)
        announcement->announce(sentence);
    QStringList told;
    for (const auto& event : spy.about(announcement, QAccessible::ObjectShow))
        told << event.name;
    // The third sentence repeats the second and is still told, so every call to announce yields
    // one event in call order.
    EXPECT_EQ(told, sentences);
    EXPECT_EQ(announcement->focusPolicy(), Qt::NoFocus);
}

// Each move and zoom of the framing is told with the picture; the frames it brings a
// moment later, the same picture framed anew, tell nothing more.
TEST(PreviewAccessibility, EachNewFramingIsToldOnce)
{
    AccessibleEventSpy spy;
    ASSERT_TRUE(AccessibleEventSpy::active());
    QImage picture(160, 80, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    PreviewImageView view;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    view.setFrames({ picture }, std::chrono::milliseconds(100));

    // The arguments are zoom and focus across and down: 1.25, 0.55, 0.5 read as zoom 1.25× with
    // the focus 55% from the left and 50% from the top, as the last check shows.
    const QString framings[] = { previewFramingDescription(1.0, 0.5, 0.5), previewFramingDescription(1.25, 0.5, 0.5),
        previewFramingDescription(1.25, 0.55, 0.5) };
    for (const QString& framing : framings) {
        SCOPED_TRACE(framing.toStdString());
        spy.clear();
        view.setFramingDescription(framing);
        // The framing text is set and then the same frames come again. Both together must raise a
        // single DescriptionChanged, and the framing is appended after the picture sentence.
        view.setFrames({ picture }, std::chrono::milliseconds(100));
        EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("转换结果：160 × 80，静态图片。") + framing);
        EXPECT_EQ(spy.about(&view, QAccessible::DescriptionChanged).size(), 1u);
    }
    EXPECT_EQ(framings[2], QStringLiteral("缩放 1.25×，焦点在左起 55%、上起 50%。"));
}

} // namespace
