#include "ui/QtTranslation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace zt3 {
namespace {

    QStringList buttonTexts(const QWidget& dialog)
    {
        QStringList texts;
        for (const auto* box : dialog.findChildren<QDialogButtonBox*>())
            for (const auto* button : box->buttons())
                texts << button->text();
        return texts;
    }

    bool hasLatinLetter(const QString& text)
    {
        // Shortcut markers such as "(&O)" keep one Latin letter; whole words are what count.
        QString words = text;
        words.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
        return words.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}")));
    }

    // The file dialog is Qt's own dialog here; once the translation is in, none of its
    // buttons or labels is left in English.
    TEST(QtTranslation, StandardDialogsSpeakChinese)
    {
        ASSERT_TRUE(installQtChineseTranslation(*qApp));

        QFileDialog panel(nullptr, QStringLiteral("选择 GIF 或图片"));
        panel.setOption(QFileDialog::DontUseNativeDialog);
        panel.setFileMode(QFileDialog::ExistingFile);
        panel.setAcceptMode(QFileDialog::AcceptOpen);
        const auto buttons = buttonTexts(panel);
        ASSERT_EQ(buttons.size(), 2);
        for (const auto& text : buttons)
            EXPECT_FALSE(hasLatinLetter(text)) << text.toStdString();
        QStringList labels;
        for (const auto* label : panel.findChildren<QLabel*>())
            if (!label->text().isEmpty())
                labels << label->text();
        ASSERT_FALSE(labels.isEmpty());
        for (const auto& text : labels)
            EXPECT_FALSE(hasLatinLetter(text)) << text.toStdString();

        QMessageBox box(QMessageBox::Warning, QStringLiteral("标题"), QStringLiteral("内容"),
            QMessageBox::Ok | QMessageBox::Cancel);
        const auto boxButtons = buttonTexts(box);
        ASSERT_EQ(boxButtons.size(), 2);
        for (const auto& text : boxButtons)
            EXPECT_FALSE(hasLatinLetter(text)) << text.toStdString();
    }

} // namespace
} // namespace zt3
