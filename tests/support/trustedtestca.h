#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

#include "support/testca.h"

// While it lives, Qt's default TLS configuration of the process also trusts the test CA, so
// that requests to a loopback server with the test certificate verify as with a real one.
class TrustedTestCa
{
public:
    TrustedTestCa()
        : m_previous(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration config = m_previous;
        config.addCaCertificates(QSslCertificate::fromPath(QString::fromStdString(TestCa::Instance().caCertFile)));
        QSslConfiguration::setDefaultConfiguration(config);
    }
    ~TrustedTestCa() { QSslConfiguration::setDefaultConfiguration(m_previous); }
    TrustedTestCa(const TrustedTestCa &) = delete;
    TrustedTestCa &operator=(const TrustedTestCa &) = delete;

private:
    QSslConfiguration m_previous;
};
