#include "WidgetTest.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

namespace testsupport {

QApplication &widgetApp()
{
    if (auto *existing = qobject_cast<QApplication *>(QCoreApplication::instance()))
        return *existing;
    // Qt's own settings (the file dialog keeps its state there) and its runtime folder (made
    // in /tmp when none is set) go to folders of the test program's, not to the home folder
    // or /tmp of whoever runs the tests.
    static QTemporaryDir settings, runtime;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    static int argc = 1;
    static char *argv[] = {program_invocation_name, nullptr};
    return *new QApplication(argc, argv);
}

QApplication &widgetAppOnScreen(QSize size, double scale)
{
    if (auto *existing = qobject_cast<QApplication *>(QCoreApplication::instance()))
        return *existing;
    static QTemporaryDir folder; // the platform reads its file while the application lives
    const QString config = folder.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    file.write(QStringLiteral(R"({"screens": [{"name": "pantalla", "x": 0, "y": 0, "width": %1, "height": %2,
                              "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(size.width())
                   .arg(size.height())
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toUtf8());
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
    return widgetApp();
}

void showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

void closeForm(QWidget &form, CloseBy how, QWidget &cerrarButton)
{
    switch (how) {
    case CloseBy::Esc:
        QTest::keyClick(&form, Qt::Key_Escape);
        break;
    case CloseBy::CerrarButton:
        QTest::mouseClick(&cerrarButton, Qt::LeftButton);
        break;
    case CloseBy::CloseBox:
        form.close();
        break;
    }
}

platform::Reply OperatorInAWindow::ask(const platform::Question &question)
{
    const QPointer<QWidget> form = QApplication::activeWindow();
    QDialog box;
    box.setWindowTitle(question.title);
    box.show();
    box.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
    const platform::Reply reply = m_script.ask(question);
    box.hide();
    if (form)
        QTimer::singleShot(0, form, [form] { form->activateWindow(); });
    return reply;
}

} // namespace testsupport
