// Helpers shared by the validator's window tests: real files, a settings store in a temporary
// folder, and modal windows answered from inside their own event loop.
#pragma once

#include "validator/settings/SettingsKeys.h"
#include "validator/settings/SettingsStore.h"
#include "validator/ui/InformationForm.h"
#include "validator/ui/MainForm.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>

inline void writeFile(const QString& path, qint64 size)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    const std::string data(static_cast<std::size_t>(size), 'x');
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

inline void writeText(const QString& path, const QByteArray& text)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    out.write(text.constData(), text.size());
}

// A store in settingsFile in which the licence has been agreed to, as after the first start.
inline qvx::SettingsStore agreedStore(const QString& settingsFile)
{
    qvx::SettingsStore store(settingsFile);
    store.writeBool(qvx::SettingsKeys::kAcceptEULA, true);
    return store;
}

// The main window as a layout test needs it: its settings and reports in a folder of its own, the
// licence agreed, and its children found by name.
struct LayoutWindow
{
    LayoutWindow() : w(store) { w.setReportFolder(settingsDir.filePath(QStringLiteral("data"))); }

    template <typename T = QWidget> T* get(const char* name)
    {
        T* child = w.findChild<T*>(QLatin1String(name));
        if (!child)
            qFatal("no child %s", name);
        return child;
    }
    QTemporaryDir settingsDir;
    qvx::SettingsStore store = agreedStore(settingsDir.filePath(QStringLiteral("qvx.xml")));
    qvx::TfrmMain w;
};

// The waits below end with their context object: a test gives one of its own to a wait that may
// never be answered, so that it cannot outlive the test.

// Runs act once, on the first visible top-level window of type T (from inside its event loop when
// it is modal).
template <typename T = QWidget> void whenShown(std::function<void(T*)> act, QObject* context = qApp)
{
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<T*>(widget);
            if (window && window->isVisible()) {
                poll->stop();
                poll->deleteLater();
                act(window);
                return;
            }
        }
    });
    poll->start(5);
}

// Runs act on the next modal window once it is up.
inline void whenModal(std::function<void(QWidget*)> act, QObject* context = qApp)
{
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            act(modal);
        }
    });
    poll->start(5);
}

// Answers the next ShowPopup with its close button and keeps its text.
inline void answerPopup(QString* text, QObject* context = qApp)
{
    whenModal(
        [text](QWidget* modal) {
            auto* popup = qobject_cast<qvx::TfrmInformation*>(modal);
            if (!popup) { // not the message dialog: close it so that the test fails instead of hanging
                *text = QStringLiteral("<%1>").arg(QString::fromLatin1(modal->metaObject()->className()));
                modal->close();
                return;
            }
            *text = popup->findChild<QLabel*>(QStringLiteral("lText"))->text();
            popup->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
        },
        context);
}
