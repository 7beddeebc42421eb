// The Qt platform's real boxes and dialogs, answered by a timer as a user would.
#include "platform/qt_platform.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Runs answer on the modal box or dialog once it is open.
void WhenModalOpens(std::function<void(QWidget*)> answer) {
  QTimer::singleShot(0, [answer] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    answer(modal);
  });
}

TEST(QtPlatformBoxes, RetryCancelBoxIsOwnedByTheWindowHasNoIconAndReturnsTheButton) {
  QWidget owner;
  platform::QtPlatform p;
  bool checked = false;
  WhenModalOpens([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), &owner);
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->text(), QStringLiteral("ファイルが開けません"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("エラー"));
    EXPECT_EQ(box->standardButtons(), QMessageBox::Retry | QMessageBox::Cancel);
    checked = true;
    box->button(QMessageBox::Retry)->click();
  });
  EXPECT_EQ(p.ShowMessage(&owner, QStringLiteral("ファイルが開けません"), QStringLiteral("エラー"),
                          platform::MessageButtons::RetryCancel),
            platform::MessageResult::Retry);
  EXPECT_TRUE(checked);
}

TEST(QtPlatformBoxes, OkBoxHasOnlyAnOkButton) {
  platform::QtPlatform p;
  WhenModalOpens([](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(p.ShowMessage(nullptr, QStringLiteral("計算終了しました"), QStringLiteral("情報"),
                          platform::MessageButtons::Ok),
            platform::MessageResult::Ok);
}

TEST(QtPlatformDialogs, SaveDialogAddsTheDefaultExtensionToATypedNameAndKeepsItsSetup) {
  QTemporaryDir dir;
  platform::QtPlatform p;
  const platform::FileDialogSetup setup{QStringLiteral("実行結果ファイル(*.kek)|*.kek"),
                                        QStringLiteral("kek"), dir.filePath(QStringLiteral("old")),
                                        true};
  WhenModalOpens([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(),
              QStringList{QStringLiteral("実行結果ファイル(*.kek) (*.kek)")});
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("kek"));
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(QDir(dialog->directory()), QDir(dir.path()));  // from the proposed name
    auto* typed = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->text(), QStringLiteral("old"));
    typed->setText(QStringLiteral("run1"));
    QTest::keyClick(typed, Qt::Key_Return);
  });
  const std::optional<QString> name = p.SaveFileName(nullptr, setup);
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(*name, dir.filePath(QStringLiteral("run1.kek")));
}

TEST(QtPlatformDialogs, CancelledOpenDialogGivesNoName) {
  platform::QtPlatform p;
  WhenModalOpens([](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_TRUE(dialog->defaultSuffix().isEmpty());
    dialog->reject();
  });
  EXPECT_EQ(p.OpenFileName(nullptr,
                           {QStringLiteral("98系用実行結果ファイル(*.ke9)|*.ke9"), {}, {}, false}),
            std::nullopt);
}

}  // namespace
