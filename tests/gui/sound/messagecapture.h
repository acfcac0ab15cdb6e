/*
 * Redirects Qt's process-wide message handler into a list for as long as one object lives; the
 * static handler finds that object through a shared pointer and does not pass the text on to the
 * previous handler.
 */
#pragma once

#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects every Qt log line written while it lives ("category|text"), so that a test can
// check the messages the code writes.
class MessageCapture
{
public:
    MessageCapture() { previous = qInstallMessageHandler(&MessageCapture::handle); current() = this; }
    ~MessageCapture()
    {
        qInstallMessageHandler(previous);
        // The pointer is cleared, not set back to an earlier capture, so keep only one capture
        // alive at a time.
        current() = nullptr;
    }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    QStringList lines;

    bool contains(const QString &text) const
    {
        for (const QString &l : lines)
            if (l.contains(text))
                return true;
        return false;
    }

private:
    static MessageCapture *&current()
    {
        static MessageCapture *instance = nullptr;
        return instance;
    }
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &text)
    {
        if (MessageCapture *c = current())
            c->lines << QString::fromUtf8(context.category ? context.category : "") + "|" + text;
    }

    QtMessageHandler previous = nullptr;
};
