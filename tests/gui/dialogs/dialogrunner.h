#pragma once

#include "support/guiapplication.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <vector>

// Plays the person in front of the dialogs. Every message box is recorded as "title|text"
// and answered with `answer` when it has that button, else with its first button; the
// dialog under test gets `user` once it is up (from an event of its own, so that nested
// windows can be answered too); any other modal window goes to `nested` or is closed.
class DialogRunner
{
public:
    std::vector<QString> boxes;
    QMessageBox::StandardButton answer = QMessageBox::NoButton;

    // Runs `step` (which may open the dialog) with the answerer in place.
    void around(QWidget *dialog, const std::function<void()> &step, std::function<void()> user = {},
                std::function<void(QWidget *)> nested = {})
    {
        bool started = false;
        ModalAnswerer answerer([&](QWidget *w) {
            if (w == dialog) {
                if (!started && user) {
                    started = true;
                    QTimer::singleShot(0, dialog, user);
                }
            } else if (auto *box = qobject_cast<QMessageBox *>(w)) {
                boxes.push_back(box->windowTitle() + "|" + box->text());
                QAbstractButton *button = answer != QMessageBox::NoButton ? box->button(answer) : nullptr;
                (button ? button : box->buttons().first())->click();
            } else if (nested) {
                nested(w);
            } else {
                w->close();
            }
        });
        step();
    }

    // Runs the dialog's exec; `user` must close it.
    template <class D>
    int run(D *dialog, std::function<void()> user, std::function<void(QWidget *)> nested = {})
    {
        int result = -2;
        around(dialog, [&] { result = dialog->exec(); }, std::move(user), std::move(nested));
        return result;
    }
};
