#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <functional>
#include <vector>

// Takes the place of the web browser for one scheme while it lives: records every address the
// program asks to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    explicit UrlRecorder(const QString &scheme)
        : m_scheme(scheme)
    {
        QDesktopServices::setUrlHandler(m_scheme, this, "open");
    }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(m_scheme); }

    std::vector<QUrl> opened;
    std::function<void()> onOpen;

public slots:
    void open(const QUrl &url)
    {
        opened.push_back(url);
        if (onOpen)
            onOpen();
    }

private:
    QString m_scheme;
};
