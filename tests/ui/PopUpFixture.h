#pragma once

#include "ui/ChoicePanel.h"
#include "ui/ThemedPopUpButton.h"
#include "ui/WidgetTestSupport.h"

#include <QSignalSpy>

#include <memory>

namespace zt3::test {

// A window holding a 250x38 pop-up with the four orientation titles, shown and active,
// plus a plain button to take the focus elsewhere.
class PopUpFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        window->move(100, 100);
        popUp = new ThemedPopUpButton(window.get());
        popUp->addItems({ QStringLiteral("不补偿（原始数据）"), QStringLiteral("旋转 180°"), QStringLiteral("左右镜像"),
            QStringLiteral("上下镜像") });
        popUp->setGeometry(20, 20, 250, 38);
        other = new QWidget(window.get());
        other->setFocusPolicy(Qt::StrongFocus);
        other->setGeometry(20, 240, 100, 40);
        activated = std::make_unique<QSignalSpy>(popUp, &QComboBox::activated);
        textActivated = std::make_unique<QSignalSpy>(popUp, &QComboBox::textActivated);
        ASSERT_NO_FATAL_FAILURE(showActive(*window));
        popUp->setFocus(Qt::TabFocusReason);
    }

    // The panel of the last opening while it shows, else null.
    ChoicePanel* openPanel() const
    {
        return popUp->choices && popUp->choices->isVisible() ? popUp->choices.get() : nullptr;
    }

    void openWithKey(Qt::Key key)
    {
        QTest::keyClick(popUp, key);
        ASSERT_NE(openPanel(), nullptr);
    }

    std::unique_ptr<QWidget> window;
    ThemedPopUpButton* popUp = nullptr;
    QWidget* other = nullptr;
    std::unique_ptr<QSignalSpy> activated;
    std::unique_ptr<QSignalSpy> textActivated;
};

} // namespace zt3::test
