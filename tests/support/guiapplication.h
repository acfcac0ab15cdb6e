#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// For widget tests only (needs Qt Widgets): the one QApplication of the test program, made
// on first use and kept until the process ends. ctest runs with QT_QPA_PLATFORM=offscreen.
inline QApplication *guiApplication()
{
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        return app;
    static int argc = 1;
    static char name[] = "tavolex_gui_tests";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return app;
}

// Answers every modal window that opens while it lives (a nested exec would otherwise wait
// for a person): `answer` gets the window, may look at it, and must close it.
class ModalAnswerer
{
public:
    explicit ModalAnswerer(std::function<void(QWidget *)> answer)
        : answer(std::move(answer))
    {
        guiApplication();
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                ++count;
                this->answer(modal);
            }
        });
        timer.start(5);
    }
    int answered() const { return count; }

private:
    std::function<void(QWidget *)> answer;
    QTimer timer;
    int count = 0;
};
