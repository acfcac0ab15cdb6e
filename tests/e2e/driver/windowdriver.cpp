#include "windowdriver.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGenericPlugin>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QContextMenuEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QScopedValueRollback>
#include <QSocketNotifier>
#include <QSpinBox>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1String("\\n")).replace(QLatin1Char('\t'), QLatin1Char(' '));
}

// The visible widget of that object name (the first one found), else any such widget.
QWidget *findWidget(const QString &name)
{
    QWidget *hidden = nullptr;
    for (QWidget *w : QApplication::allWidgets()) {
        if (w->objectName() != name)
            continue;
        if (w->isVisible())
            return w;
        if (!hidden)
            hidden = w;
    }
    return hidden;
}

QAction *findAction(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (QAction *action = top->findChild<QAction *>(name))
            return action;
    return nullptr;
}

// A visible top-level window whose class name is `name`.
QWidget *findWindow(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && QLatin1String(top->metaObject()->className()) == name)
            return top;
    return nullptr;
}

QString itemsOf(QWidget *w)
{
    QStringList rows;
    if (auto *tree = qobject_cast<QTreeWidget *>(w)) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            rows << tree->topLevelItem(i)->text(0);
    } else if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
        if (QAbstractItemModel *model = view->model())
            for (int i = 0; i < model->rowCount(); ++i)
                rows << model->index(i, 0).data().toString();
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        for (int i = 0; i < combo->count(); ++i)
            rows << combo->itemText(i);
    }
    return oneLine(rows.join(QLatin1Char('|')));
}

// The texts of one column of a list or tree, row by row, as itemsOf gives the first.
QString columnOf(QWidget *w, int column)
{
    QStringList rows;
    if (auto *view = qobject_cast<QAbstractItemView *>(w))
        if (QAbstractItemModel *model = view->model())
            for (int i = 0; i < model->rowCount(); ++i)
                rows << model->index(i, column).data().toString();
    return oneLine(rows.join(QLatin1Char('|')));
}

QString textOf(QWidget *w)
{
    if (auto *browser = qobject_cast<QTextEdit *>(w))
        return oneLine(browser->toPlainText());
    if (auto *label = qobject_cast<QLabel *>(w))
        return oneLine(label->text());
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return oneLine(edit->text());
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return oneLine(button->text());
    if (auto *box = qobject_cast<QMessageBox *>(w))
        return oneLine(box->text());
    if (auto *group = qobject_cast<QGroupBox *>(w))
        return oneLine(group->title());
    return oneLine(w->windowTitle());
}

// Eats the paint events of the widgets it filters: they render their background alone.
class PaintBlocker : public QObject
{
protected:
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::Paint; }
};

// Whether a seat's avatar, which paints its picture itself rather than as the label's, draws
// anything over the frame its style gives every seat, empty or not: the label rendered with
// and without its own painting differ.
bool drawsItself(QLabel *label)
{
    if (!label->inherits("MyAvatarLabel") || label->size().isEmpty())
        return false;
    PaintBlocker blocker;
    label->installEventFilter(&blocker);
    const QImage frame = label->grab().toImage();
    label->removeEventFilter(&blocker);
    return label->grab().toImage() != frame;
}

// What a label shows, for the watch: its text, whether it shows a picture and whether its
// text is dimmed (a seat out of the game).
QString stateOf(QWidget *w)
{
    QString state = textOf(w);
    if (auto *label = qobject_cast<QLabel *>(w); label && (label->pixmap().width() > 1 || drawsItself(label)))
        state += QLatin1String("[pic]");
    if (w->styleSheet().contains(QLatin1String("rgba(")))
        state += QLatin1String("[dim]");
    return state;
}

// A watch keeps this many of its first states as pictures.
constexpr int WatchShots = 8;

} // namespace

WindowDriver::WindowDriver()
{
    sampleTimer.setInterval(0);
    connect(&sampleTimer, &QTimer::timeout, this, &WindowDriver::sample);
    input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(input, &QSocketNotifier::activated, this, &WindowDriver::readInput);
    connect(&modalTimer, &QTimer::timeout, this, &WindowDriver::watchModal);
    modalTimer.start(20);
    reply("@ready");
}

void WindowDriver::reply(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void WindowDriver::readInput()
{
    char buffer[4096];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
        // The test is gone: nothing will drive this copy any more.
        input->setEnabled(false);
        return;
    }
    pending.append(buffer, static_cast<int>(got));
    int end;
    while ((end = pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(pending.left(end));
        pending.remove(0, end + 1);
        const QString id = line.section(QLatin1Char(' '), 0, 0);
        const QString verb = line.section(QLatin1Char(' '), 1, 1);
        const QString name = line.section(QLatin1Char(' '), 2, 2);
        const QString value = line.section(QLatin1Char(' '), 3);
        reply("@" + id.toUtf8() + " " + run(verb, name, value).toUtf8());
    }
}

void WindowDriver::sample()
{
    QStringList states;
    QWidget *window = nullptr;
    // Reading an avatar renders it: the paints that brings are no frame of the window.
    const QScopedValueRollback<bool> reading(readingStates, true);
    for (QWidget *w : sampleWidgets) {
        if (!w)
            return;
        window = w->window();
        states << stateOf(w);
    }
    if (!window || !window->isVisible())
        return;
    const QString state = states.join(QLatin1Char('|'));
    if (!samples.isEmpty() && samples.last() == state)
        return;
    samples << state;
    if (sampleShots.isEmpty() || samples.size() > WatchShots)
        return;
    const QString file = QStringLiteral("%1-%2.png").arg(sampleShots).arg(samples.size());
    QPointer<QWidget> shown = window;
    // A window cannot be rendered again while it paints: its picture waits for the frame's end.
    QMetaObject::invokeMethod(
        this, [shown, file] {
            if (shown)
                shown->grab().save(file);
        },
        sampleFrames ? Qt::QueuedConnection : Qt::DirectConnection);
}

bool WindowDriver::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint || !sampleFrames || readingStates)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || !sampleWidgets.contains(w))
        return false;
    // The states are read as the frame paints them, before anything else can change them. An
    // avatar cannot be rendered while it paints itself: when it is the one painted, the states
    // are read right after its frame.
    if (w->inherits("MyAvatarLabel"))
        QMetaObject::invokeMethod(this, &WindowDriver::sample, Qt::QueuedConnection);
    else
        sample();
    return false;
}

void WindowDriver::endWatch()
{
    sampleTimer.stop();
    for (QWidget *w : sampleWidgets)
        if (w)
            w->removeEventFilter(this);
    sampleFrames = false;
}

void WindowDriver::watchModal()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (modal == lastModal)
        return;
    lastModal = modal;
    if (!modal)
        return;
    QString text = modal->windowTitle();
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        text = box->text();
    reply("@modal " + QByteArray(modal->metaObject()->className()) + "\t" + oneLine(text).toUtf8());
}

QString WindowDriver::run(const QString &verb, const QString &name, const QString &value)
{
    if (verb == QLatin1String("modal")) {
        QWidget *modal = QApplication::activeModalWidget();
        return modal ? QLatin1String(modal->metaObject()->className()) : QStringLiteral("-");
    }
    if (verb == QLatin1String("window"))
        return findWindow(name) ? QStringLiteral("1") : QStringLiteral("0");
    if (verb == QLatin1String("windows")) {
        // windows <class>: how many windows of that class are up at once.
        int shown = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && QLatin1String(top->metaObject()->className()) == name)
                ++shown;
        return QString::number(shown);
    }
    if (verb == QLatin1String("done")) {
        // done <class> <result>: closes the visible dialog of that class with the result.
        auto *dialog = qobject_cast<QDialog *>(findWindow(name));
        if (!dialog)
            return QStringLiteral("error no such window");
        const int result = value.toInt();
        QMetaObject::invokeMethod(dialog, [dialog, result] { dialog->done(result); }, Qt::QueuedConnection);
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("shot")) {
        QWidget *window = findWindow(name);
        if (!window)
            return QStringLiteral("error no such window");
        return window->grab().save(value) ? QStringLiteral("ok") : QStringLiteral("error not saved");
    }
    if (verb == QLatin1String("screen")) {
        // screen - <file>: the whole screen as it shows, a box over its window included.
        QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen)
            return QStringLiteral("error no screen");
        return screen->grabWindow(0).save(value) ? QStringLiteral("ok") : QStringLiteral("error not saved");
    }
    if (verb == QLatin1String("answer")) {
        // answer - <button text>: presses that button of the message box on screen.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return QStringLiteral("error no message box");
        for (QAbstractButton *button : box->buttons())
            if (button->text().remove(QLatin1Char('&')) == value) {
                QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
                return QStringLiteral("ok");
            }
        return QStringLiteral("error no such button");
    }
    if (verb == QLatin1String("texts")) {
        // texts <name>,<name>,...: the texts of several widgets read at one moment, so they
        // belong together (a table between two updates), joined by '|'.
        QStringList texts;
        for (const QString &each : name.split(QLatin1Char(','))) {
            QWidget *w = findWidget(each);
            if (!w)
                return QStringLiteral("error no such widget ") + each;
            texts << textOf(w);
        }
        return texts.join(QLatin1Char('|'));
    }
    if (verb == QLatin1String("watch") || verb == QLatin1String("frames")) {
        // watch <name>,<name>,... [picture prefix]: from now on the states of those widgets
        // (see stateOf) at every turn of the event loop while their window is shown; with a
        // prefix the first states are saved as <prefix>-1.png, <prefix>-2.png ...
        // frames <name>,<name>,... [picture prefix]: the same, read in every frame the window
        // paints of them instead, so the first state is the first frame shown.
        endWatch();
        sampleWidgets.clear();
        for (const QString &each : name.split(QLatin1Char(','))) {
            QWidget *w = findWidget(each);
            if (!w)
                return QStringLiteral("error no such widget ") + each;
            sampleWidgets << w;
        }
        sampleShots = value;
        samples.clear();
        sampleFrames = verb == QLatin1String("frames");
        if (sampleFrames) {
            for (QWidget *w : sampleWidgets)
                w->installEventFilter(this);
        } else {
            sampleTimer.start();
        }
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("watched")) {
        // watched -: ends the watch; its states, each "<state>|<state>|..." in the order of
        // the names, joined by tabs. A watch of the event loop's turns ends with the state of
        // this moment.
        const bool turns = !sampleFrames;
        endWatch();
        if (turns)
            sample();
        return samples.join(QLatin1Char('\t'));
    }
    if (verb == QLatin1String("trigger")) {
        QAction *action = findAction(name);
        if (!action)
            return QStringLiteral("error no such action");
        if (!action->isEnabled())
            return QStringLiteral("error disabled");
        QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
        return QStringLiteral("ok");
    }

    if (verb == QLatin1String("box")) {
        // box -: the message box on screen as "<title>|<text>|<informative text>|<buttons>",
        // the buttons' texts joined by ','.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return QStringLiteral("error no message box");
        QStringList buttons;
        for (QAbstractButton *button : box->buttons())
            buttons << button->text().remove(QLatin1Char('&'));
        return oneLine(QStringList{box->windowTitle(), box->text(), box->informativeText(),
                                   buttons.join(QLatin1Char(','))}
                           .join(QLatin1Char('|')));
    }

    QWidget *w = findWidget(name);
    if (!w)
        return QStringLiteral("error no such widget");
    if (verb == QLatin1String("click")) {
        auto *button = qobject_cast<QAbstractButton *>(w);
        if (!button)
            return QStringLiteral("error not a button");
        if (!button->isEnabled())
            return QStringLiteral("error disabled");
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("set")) {
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            edit->setText(value);
        else if (auto *spin = qobject_cast<QSpinBox *>(w))
            spin->setValue(value.toInt());
        else if (auto *group = qobject_cast<QGroupBox *>(w))
            group->setChecked(value == QLatin1String("1"));
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            button->setChecked(value == QLatin1String("1"));
        else
            return QStringLiteral("error cannot set");
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("enter")) {
        // The Return key as a person types it, queued like a click.
        QPointer<QWidget> target = w;
        QMetaObject::invokeMethod(
            w,
            [target] {
                if (!target)
                    return;
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                QApplication::sendEvent(target, &press);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                QApplication::sendEvent(target, &release);
            },
            Qt::QueuedConnection);
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("select") || verb == QLatin1String("clickrow")) {
        auto *view = qobject_cast<QAbstractItemView *>(w);
        if (!view || !view->model())
            return QStringLiteral("error not a view");
        const QModelIndex index = view->model()->index(value.toInt(), 0);
        if (!index.isValid())
            return QStringLiteral("error no such row");
        if (verb == QLatin1String("select")) {
            // select <view> <row>: makes that row of a list or tree current.
            view->setCurrentIndex(index);
            return QStringLiteral("ok");
        }
        // clickrow <view> <row>: a left click in the middle of that row, as a person makes
        // it, queued like a button's click.
        QPointer<QAbstractItemView> target = view;
        const QPersistentModelIndex row(index);
        QMetaObject::invokeMethod(
            view,
            [target, row] {
                if (!target || !row.isValid())
                    return;
                const QModelIndex index = row;
                target->scrollTo(index);
                QWidget *viewport = target->viewport();
                const QPoint middle = target->visualRect(index).center();
                const QPoint global = viewport->mapToGlobal(middle);
                QMouseEvent press(QEvent::MouseButtonPress, middle, global, Qt::LeftButton, Qt::LeftButton,
                                  Qt::NoModifier);
                QApplication::sendEvent(viewport, &press);
                QMouseEvent release(QEvent::MouseButtonRelease, middle, global, Qt::LeftButton, Qt::NoButton,
                                    Qt::NoModifier);
                QApplication::sendEvent(viewport, &release);
            },
            Qt::QueuedConnection);
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("menu")) {
        // menu <widget> <entry text>: opens the widget's context menu as a right click in
        // its middle would, and picks that entry.
        const QPoint middle(w->width() / 2, w->height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, middle, w->mapToGlobal(middle));
        QApplication::sendEvent(w, &event);
        QMenu *menu = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *shown = qobject_cast<QMenu *>(top); shown && shown->isVisible())
                menu = shown;
        if (!menu)
            return QStringLiteral("error no menu");
        menu->close();
        for (QAction *action : menu->actions()) {
            if (action->text().remove(QLatin1Char('&')) != value || !action->isVisible())
                continue;
            if (!action->isEnabled())
                return QStringLiteral("error disabled");
            QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
            return QStringLiteral("ok");
        }
        return QStringLiteral("error no such entry");
    }
    if (verb == QLatin1String("items"))
        return itemsOf(w);
    if (verb == QLatin1String("column"))
        // column <view> <n>: the texts of that column, row by row.
        return columnOf(w, value.toInt());
    if (verb == QLatin1String("text"))
        return textOf(w);
    if (verb == QLatin1String("enabled"))
        return w->isEnabled() ? QStringLiteral("1") : QStringLiteral("0");
    if (verb == QLatin1String("checkable")) {
        auto *button = qobject_cast<QAbstractButton *>(w);
        if (!button)
            return QStringLiteral("error not a button");
        return button->isCheckable() ? QStringLiteral("1") : QStringLiteral("0");
    }
    if (verb == QLatin1String("pixmap")) {
        // The size of the picture a label shows ("0x0" without one), for what a table shows
        // only as a picture (the name of the winning hand).
        auto *label = qobject_cast<QLabel *>(w);
        if (!label)
            return QStringLiteral("error not a label");
        const QPixmap picture = label->pixmap();
        return QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height());
    }
    if (verb == QLatin1String("visible"))
        return w->isVisible() ? QStringLiteral("1") : QStringLiteral("0");
    if (verb == QLatin1String("style"))
        // The widget's own style sheet, for what a table shows only in colour (a dimmed seat).
        return oneLine(w->styleSheet());
    return QStringLiteral("error unknown verb");
}

// Loaded by the program's application object when QT_QPA_GENERIC_PLUGINS names it.
class WindowDriverPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "driver.json")
public:
    QObject *create(const QString &name, const QString &) override
    {
        return name.compare(QLatin1String("tavolexdriver"), Qt::CaseInsensitive) == 0 ? new WindowDriver : nullptr;
    }
};

#include "windowdriver.moc"
