#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class QSocketNotifier;
class QWidget;

// Drives the windows of the program it is loaded into, for the end-to-end tests: it reads
// one command a line on standard input ("<id> <verb> <name> [value]") and answers each on
// standard output as "@<id> <answer>". Every modal window that comes up is reported as
// "@modal <class>\t<text>" (the text of a message box, else the window title), so that the
// test sees boxes it did not ask for. Commands that open a modal window are queued, so the
// answer never waits for a person.
class WindowDriver : public QObject
{
    Q_OBJECT
public:
    WindowDriver();

private:
    void readInput();
    void watchModal();
    QString run(const QString &verb, const QString &name, const QString &value);
    static void reply(const QByteArray &line);

    void sample();
    void endWatch();
    bool eventFilter(QObject *watched, QEvent *event) override;

    QSocketNotifier *input = nullptr;
    QByteArray pending;
    QTimer modalTimer;
    QPointer<QWidget> lastModal;

    // "watch": the states of some widgets of one window at every turn of the event loop while
    // that window is shown ("frames": in every frame painted of them), each state kept once in
    // a row, so that a test sees what was on screen between two of its questions; the first
    // states can be saved as pictures.
    QTimer sampleTimer;
    QList<QPointer<QWidget>> sampleWidgets;
    QStringList samples;
    QString sampleShots;
    // "frames": the states are read as the window paints the widgets, not at the loop's turns.
    bool sampleFrames = false;
    bool readingStates = false;
};
