#pragma once
// Answering modal dialogs in widget tests: the action runs once the next modal dialog is shown,
// from the event loop that the dialog's exec() runs.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

namespace zel::test {

namespace detail {

// A dialog the test answered that is still open this long afterwards was not answered after
// all (a wrong answer, or a second dialog behind it): it is closed, so the test fails on its
// expectations instead of blocking the run until the test's time-out.
constexpr int kStillOpenMs = 20000;

inline void closeIfStillOpen(QPointer<QWidget> w)
{
    QTimer::singleShot(kStillOpenMs, [w] {
        if (!w || !w->isVisible() || QApplication::activeModalWidget() != w)
            return;
        std::fprintf(stderr, "ModalHelper: the answered dialog '%s' is still open; closing it\n",
                     qPrintable(w->objectName()));
        if (auto* d = qobject_cast<QDialog*>(w.data()))
            d->reject();
        else
            w->close();
    });
}

inline void poll(std::function<void(QWidget*)> fn, std::shared_ptr<QElapsedTimer> clock, int waitMs,
                 const char* className = nullptr)
{
    QTimer::singleShot(20, [fn, clock, waitMs, className] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->isVisible() && (!className || w->inherits(className))) {
            QPointer<QWidget> guard(w);
            fn(w);
            closeIfStillOpen(guard);
            return;
        }
        if (clock->elapsed() < waitMs)
            poll(fn, clock, waitMs, className);
    });
}

} // namespace detail

// Calls fn with the active modal widget as soon as one is visible (with a class name, such as
// "zel::frmCombo", the first one of that class: for a dialog that opens while another modal one
// is still up), polling every 20 ms for up to waitMs of wall time (a first dialog on a cold
// machine can take seconds to show). Call it before the code that opens the dialog.
inline void whenModalShownOf(const char* className, std::function<void(QWidget*)> fn, int waitMs = 60000)
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    detail::poll(std::move(fn), clock, waitMs, className);
}

inline void whenModalShown(std::function<void(QWidget*)> fn, int waitMs = 60000)
{
    whenModalShownOf(nullptr, std::move(fn), waitMs);
}

// Answers an open file dialog with a file by absolute path and accepts it. The name goes into
// the dialog's file name box directly: QFileDialog::selectFile leaves that box alone while it
// has the keyboard focus, which a shown dialog gains at a moment the test cannot know.
inline void chooseFile(QFileDialog* d, const QString& path)
{
    const QFileInfo info(path);
    d->setDirectory(info.absolutePath());
    if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        edit->setText(info.fileName());
    else
        d->selectFile(info.fileName());
    QMetaObject::invokeMethod(d, "accept");
}

} // namespace zel::test
